# The screenshot driver of make screenshots: the real windows on a demonstration database.
add_executable(kelumbar_screenshots
    ${CMAKE_CURRENT_LIST_DIR}/screenshots/driver.cpp
    ${CMAKE_CURRENT_LIST_DIR}/screenshots/demo_database.cpp)
target_link_libraries(kelumbar_screenshots PRIVATE kelumbar_app)
set_target_properties(kelumbar_screenshots PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/packaging)
