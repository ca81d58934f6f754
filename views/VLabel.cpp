/*
 * Paints the text turned a quarter turn, with the plain label's size hints transposed.
 */
#include "VLabel.h"

#include <QPainter>

VLabel::VLabel(QWidget *parent, Qt::WindowFlags f) : QLabel(parent, f)
{
}

VLabel::VLabel(const QString &text, QWidget *parent, Qt::WindowFlags f) : QLabel(text, parent, f)
{
}

VLabel::~VLabel() = default;

QSize VLabel::sizeHint() const
{
    return QLabel::sizeHint().transposed();
}

QSize VLabel::minimumSizeHint() const
{
    return QLabel::minimumSizeHint().transposed();
}

void VLabel::paintEvent(QPaintEvent *)
{
    // Only the turned text: no frame, pixmap or other label features.
    QPainter p(this);
    p.setPen(Qt::black);
    p.rotate(90);
    // Under the rotation, logical x runs down the widget and negative y runs across it, so this
    // rect covers the whole widget.
    p.drawText(QRect(0, -width(), height(), width()), Qt::AlignHCenter | Qt::AlignVCenter, text());
}
