#!/bin/sh
# Pictures of every window, a bill, the test page and a summary report, for the README.
# Usage: packaging/screenshots.sh <build folder> <picture folder>
set -eu
build=${1:-build}
out=${2:-docs/screenshots}
driver="$build/packaging/kelumbar_screenshots"
[ -x "$driver" ] || { echo "Tiada $driver: bina dahulu (make screenshots)." >&2; exit 1; }

mkdir -p "$out"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
rm -f "$out"/*.png "$out"/*.pdf

# A desktop of its own: the windows drawn by X under Xvfb, with the project's usual font.
HOME="$home" XDG_RUNTIME_DIR="$home" XDG_CONFIG_HOME="$home/.config" \
    xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96" "$driver" "$out"

# The first page of each printout beside it, small enough for the README.
for pdf in "$out"/cetak-*.pdf; do
    pdftoppm -r 60 -png -f 1 -l 1 -singlefile "$pdf" "${pdf%.pdf}"
done
rm -f "$out"/cetak-*.pdf

if command -v pngquant >/dev/null 2>&1; then
    pngquant --force --skip-if-larger --strip --ext .png --quality 70-95 "$out"/*.png || true
fi
if command -v optipng >/dev/null 2>&1; then
    optipng -quiet -o2 -strip all "$out"/*.png
fi
ls -l "$out"
du -ch "$out"/*.png | tail -1
