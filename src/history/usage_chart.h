#pragma once

#include "chart.h"

#include <QWidget>

namespace kelumbar::history {

// The bar chart of the usage of an account's last readings, each bar with its figure above it
// and its date below.
class UsageChart : public QWidget
{
    Q_OBJECT
public:
    explicit UsageChart(QWidget* parent = nullptr);

    void setBars(QList<Bar> bars);
    const QList<Bar>& bars() const { return m_bars; }
    // Where the bars stand in the widget.
    QRectF barArea() const;
    QSize sizeHint() const override { return {640, 170}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<Bar> m_bars;
};

inline const QColor kBarColour{46, 109, 164};

} // namespace kelumbar::history
