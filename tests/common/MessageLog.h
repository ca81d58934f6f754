// Collects the debug output of the program while it lives, one string per
// message, as the default handler would print it.
#ifndef KORVELIN_TESTS_MESSAGELOG_H
#define KORVELIN_TESTS_MESSAGELOG_H

#include <QString>
#include <QStringList>
#include <QtGlobal>

class MessageLog
{
public:
    MessageLog()
    {
        messages().clear();
        old = qInstallMessageHandler(collect);
    }
    ~MessageLog() { qInstallMessageHandler(old); }
    MessageLog(const MessageLog &) = delete;
    MessageLog &operator=(const MessageLog &) = delete;

    QStringList lines() const { return messages(); }
    void clear() { messages().clear(); }
    int count(const QString &line) const { return messages().count(line); }
    bool contains(const QString &line) const { return messages().contains(line); }
    // Messages that begin with prefix.
    QStringList startingWith(const QString &prefix) const
    {
        QStringList out;
        for (const QString &m : messages())
            if (m.startsWith(prefix))
                out << m;
        return out;
    }

private:
    static QStringList &messages()
    {
        static QStringList m;
        return m;
    }
    static void collect(QtMsgType, const QMessageLogContext &, const QString &msg) { messages() << msg; }
    QtMessageHandler old;
};

#endif
