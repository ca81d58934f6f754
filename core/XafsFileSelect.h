// Spectrum file picker: a one-line widget showing the chosen spectrum file,
// with a button that opens a file dialog, a Clear button and an optional Use
// box. It does not read the file: its owner loads it on newFile, and drops
// it on cleared.
#ifndef KORVELIN_XAFSFILESELECT_H
#define KORVELIN_XAFSFILESELECT_H

#include <QFrame>
#include <QString>

class QFileDialog;

namespace Ui {
class XafsFileSelect;
}

class XafsFileSelect : public QFrame
{
    Q_OBJECT
public:
    explicit XafsFileSelect(QWidget *parent = nullptr);
    ~XafsFileSelect() override;

    // The form; owners read Selected and retitle Select.
    Ui::XafsFileSelect *ui;
    // Set when a file has been chosen or loaded; cleared by clear() (and
    // so by the Clear button), so a picker that shows no file never counts
    // as loaded.
    bool loaded = false;
    // The file shown while it counts as loaded, else the empty text.
    QString loadedFile() const;

signals:
    void changedUse(bool on);
    void newFile(const QString &fileName);
    // The picker was cleared (its Clear button, or clear()): it shows no
    // file, and its owner is to forget the one it loaded.
    void cleared();

public:
    // The owner could not load the file handed on by newFile: when the user
    // chose it in the picker's dialog, they are shown what failed and why
    // (a notice); a file the program set (a batch statement) is reported by
    // its caller.
    void refuse(const QString &what, const QString &why);

public slots:
    void load(const QString &fileName);
    void fileSelected(const QString &fileName);
    void clear();
    void setUse(bool on);
    void showUse(bool show);

private slots:
    // Shows the file dialog, made on first use.
    void openDialog();
    // The file the user chose in the dialog.
    void chosen(const QString &fileName);

private:
    // Made when first needed: a file dialog is slow to make and to delete,
    // and a window holds many pickers whose dialogs are rarely opened.
    QFileDialog *fileDialog = nullptr;
    // Set while the file the user chose is handed on.
    bool choosing = false;
};

#endif
