// A push button whose text is drawn turned by 90 degrees, reading downwards,
// for narrow vertical strips. The text lives in a hidden plain button that
// also supplies the size hints (with width and height exchanged); the
// button's own text stays empty so the base paints only frame and background.
#ifndef KORVELIN_VPUSHBUTTON_H
#define KORVELIN_VPUSHBUTTON_H

#include <QPushButton>

class VPushButton : public QPushButton
{
    Q_OBJECT
public:
    explicit VPushButton(QWidget *parent = nullptr);
    ~VPushButton() override;

    // Hide the base's text accessors: they act on the turned text.
    void setText(const QString &text);
    QString text() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    QPushButton button;
};

#endif
