#pragma once
// What a process started by this program writes to its standard output and
// error, read on a thread of its own and relayed line by line into a logging
// category of the program, so that the program's logging rules alone decide
// what of it shows. The process writes its own log lines
// as "type|category|message" (ChildProcess starts it so), relayed at their
// level; any other line (a library printing on its own) is relayed as
// information, quiet by default as the libraries' messages in the program.
#include "platform/ChildProcess.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QMutex>
#include <QString>

#include <memory>
#include <string>
#include <vector>

class QThread;

namespace platform {

class ChildOutputRelay {
public:
    // Takes output, the read end of the pipe the process writes to.
    ChildOutputRelay(int output, const QString& program, ChildProcess::LogCategory category);
    // Relays what the process wrote before it ended and ends the thread.
    ~ChildOutputRelay();
    ChildOutputRelay(const ChildOutputRelay&) = delete;
    ChildOutputRelay& operator=(const ChildOutputRelay&) = delete;

    // Relays what the process has written by now.
    void relayWritten();

    // The environment entries under which a program of ours writes its log
    // lines for the relay: every message of its own categories, each line
    // saying its level and category.
    static std::vector<std::string> childLoggingEnvironment();

private:
    void run();
    // Reads what is there without waiting; false at the end of the output.
    bool readWritten();
    void relayLine(QByteArrayView line);

    const int m_output;
    int m_wake = -1; // an event that ends the thread's wait
    const QString m_program;
    const ChildProcess::LogCategory m_category;
    QMutex m_mutex; // over the reads and m_line
    QByteArray m_line; // the start of a line not ended yet
    std::unique_ptr<QThread> m_thread;
};

} // namespace platform
