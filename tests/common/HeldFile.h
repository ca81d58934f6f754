// An image file that holds the loader thread reading it until the test lets
// it go: a file of 14 bytes, which the reader refuses with the debug line
// "Error on reading file (1)" and its name. A message handler stops the
// thread that writes that line until release(); the file is then
// unreadable and the run goes on. A held file is released at the latest
// when it is destroyed (also when the test fails), so that no thread stays
// held.
#ifndef KORVELIN_TESTS_HELDFILE_H
#define KORVELIN_TESTS_HELDFILE_H

#include <QFile>
#include <QString>
#include <QtGlobal>

#include "TestWait.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

class HeldFile
{
public:
    explicit HeldFile(const QString &path) : m_path(path)
    {
        QFile f(path);
        m_ok = f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write("IIshort file!!", 14) == 14;
        std::lock_guard<std::mutex> l(registry().lock);
        if (registry().files.empty())
            registry().previous = qInstallMessageHandler(handler);
        registry().files.push_back(this);
    }
    ~HeldFile()
    {
        release();
        std::unique_lock<std::mutex> l(registry().lock);
        // A reader still in the handler must have left it before this goes.
        registry().changed.wait(l, [this] { return m_waiting == 0; });
        auto &files = registry().files;
        files.erase(std::remove(files.begin(), files.end(), this), files.end());
        if (files.empty())
            qInstallMessageHandler(registry().previous);
    }
    HeldFile(const HeldFile &) = delete;
    HeldFile &operator=(const HeldFile &) = delete;

    bool ok() const { return m_ok; }
    const QString &path() const { return m_path; }

    // Waits (without an event loop) until a reader is held in the file;
    // false when none came within timeoutMs.
    bool waitUntilHeld(int timeoutMs = testwait::boundMs)
    {
        std::unique_lock<std::mutex> l(registry().lock);
        return registry().changed.wait_for(l, std::chrono::milliseconds(timeoutMs), [this] { return m_held; });
    }
    // Lets the held reader go on (and any later one pass at once).
    void release()
    {
        {
            std::lock_guard<std::mutex> l(registry().lock);
            m_released = true;
        }
        registry().changed.notify_all();
    }

private:
    struct Registry {
        std::mutex lock;
        std::condition_variable changed;
        std::vector<HeldFile *> files;
        QtMessageHandler previous = nullptr;
    };
    static Registry &registry()
    {
        static Registry r;
        return r;
    }
    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &msg)
    {
        QtMessageHandler previous;
        {
            std::unique_lock<std::mutex> l(registry().lock);
            previous = registry().previous;
            if (msg.startsWith(QLatin1String("Error on reading file (1)"))) {
                for (HeldFile *f : registry().files) {
                    if (!msg.contains(f->m_path))
                        continue;
                    f->m_held = true;
                    f->m_waiting++;
                    registry().changed.notify_all();
                    registry().changed.wait(l, [f] { return f->m_released; });
                    f->m_waiting--;
                    registry().changed.notify_all();
                    break;
                }
            }
        }
        if (previous)
            previous(type, context, msg);
    }

    QString m_path;
    bool m_ok = false;
    bool m_held = false;     // a reader came to the file
    bool m_released = false; // the reader may go on
    int m_waiting = 0;       // readers held in the handler now
};

#endif
