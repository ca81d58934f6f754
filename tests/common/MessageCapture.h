// Collects the debug output of one scope so that a test can look for the
// lines the program wrote.
#ifndef KORVELIN_TESTS_MESSAGECAPTURE_H
#define KORVELIN_TESTS_MESSAGECAPTURE_H

#include <QMutex>
#include <QStringList>
#include <QtGlobal>

class MessageCapture
{
public:
    MessageCapture()
    {
        lines().clear();
        old = qInstallMessageHandler(collect);
    }
    ~MessageCapture() { qInstallMessageHandler(old); }
    MessageCapture(const MessageCapture &) = delete;
    MessageCapture &operator=(const MessageCapture &) = delete;

    static QStringList &lines()
    {
        static QStringList all;
        return all;
    }
    // True when a line contains every one of the texts.
    bool has(const QStringList &texts) const
    {
        for (const QString &m : lines()) {
            bool all = true;
            for (const QString &t : texts)
                all = all && m.contains(t);
            if (all)
                return true;
        }
        return false;
    }
    bool has(const QString &text) const { return has(QStringList{text}); }

private:
    // Lines may come from several threads at once (a loader's, the GUI's).
    static void collect(QtMsgType, const QMessageLogContext &, const QString &msg)
    {
        static QMutex lock;
        QMutexLocker locked(&lock);
        lines() << msg;
    }
    QtMessageHandler old;
};

#endif
