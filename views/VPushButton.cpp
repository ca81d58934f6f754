/*
 * Routes the text and size hints through the inner button, and paints the turned text over the
 * base button, whose own text is empty.
 */
#include "VPushButton.h"

#include <QPainter>

VPushButton::VPushButton(QWidget *parent) : QPushButton(parent)
{
    QPushButton::setText(QString());
}

VPushButton::~VPushButton() = default;

void VPushButton::setText(const QString &text)
{
    button.setText(text);
    // updateGeometry lets the layout take the new transposed size hint, and update repaints the
    // turned text.
    updateGeometry();
    update();
}

QString VPushButton::text() const
{
    return button.text();
}

QSize VPushButton::sizeHint() const
{
    return button.sizeHint().transposed();
}

QSize VPushButton::minimumSizeHint() const
{
    return button.minimumSizeHint().transposed();
}

void VPushButton::paintEvent(QPaintEvent *e)
{
    QPushButton::paintEvent(e);
    QPainter p(this);
    p.setPen(Qt::black);
    p.rotate(90);
    p.drawText(QRect(0, -width(), height(), width()), Qt::AlignHCenter | Qt::AlignVCenter,
               button.text());
}
