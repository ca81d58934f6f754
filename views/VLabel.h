// A label whose text is drawn turned by 90 degrees, reading downwards; its
// size hints are those of the plain label with width and height exchanged.
#ifndef KORVELIN_VLABEL_H
#define KORVELIN_VLABEL_H

#include <QLabel>

class VLabel : public QLabel
{
    Q_OBJECT
public:
    explicit VLabel(QWidget *parent = nullptr, Qt::WindowFlags f = Qt::WindowFlags());
    explicit VLabel(const QString &text, QWidget *parent = nullptr,
                    Qt::WindowFlags f = Qt::WindowFlags());
    ~VLabel() override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *e) override;
};

#endif
