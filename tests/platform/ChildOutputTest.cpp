// What a process of our own writes to its standard output and error reaches
// the program's logging category it works for, at its level, and nothing of
// it reaches standard error unless the rules show it.
#include "platform/ChildProcess.h"
#include "platform/SocketTransfer.h"
#include "tests/support/TemporaryFolderTest.h"

#include <QFile>
#include <QLoggingCategory>
#include <gtest/gtest.h>

namespace {

Q_LOGGING_CATEGORY(lcRelayed, "scribora.test.relayed", QtWarningMsg)

QStringList g_relayed;

void collect(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    static const char* const kTypes[] = {"debug", "warning", "critical", "fatal", "info"};
    g_relayed << QStringLiteral("%1 %2: %3").arg(QLatin1String(kTypes[type]), QLatin1String(context.category), message);
}

class ChildOutputTest : public testsupport::TemporaryFolderTest {
protected:
    // Runs a script that writes the lines of a process logging for the
    // relay and of a library printing on its own, leaves a child of its own
    // holding its output, and says on its socket when it has written; what
    // was relayed under rules once the process is stopped.
    QStringList relayedUnder(const QString& rules)
    {
        const QString script = write("child.sh", R"(#!/bin/sh
echo 'info|scribora.test.relayed|its own line'
echo 'warning|qt.svg|a line of another category' >&2
echo 'debug|default|a line of no category'
echo 'ERROR: player.c (160): Unexpected EOF!' >&2
printf 'the last line, not ended'
sleep 5 &
echo written >&3
exec sleep 30
)");
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QLoggingCategory::setFilterRules(rules);
        g_relayed.clear();
        const QtMessageHandler previous = qInstallMessageHandler(collect);
        platform::ChildProcess child(lcRelayed);
        QString reason;
        EXPECT_TRUE(child.start(script, 64 << 20, reason)) << qPrintable(reason);
        char written[8] = {};
        EXPECT_TRUE(platform::receiveAll(child.socket(), written, sizeof written,
                                         std::chrono::steady_clock::now() + std::chrono::seconds(10)));
        child.stop();
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QString());
        return g_relayed;
    }
};

TEST_F(ChildOutputTest, EachLineGoesToTheCategoryAtItsLevel)
{
    EXPECT_EQ(relayedUnder(QStringLiteral("scribora.test.relayed=true")),
              QStringList({"info scribora.test.relayed: child.sh: its own line",
                           "warning scribora.test.relayed: child.sh: qt.svg: a line of another category",
                           "debug scribora.test.relayed: child.sh: a line of no category",
                           "info scribora.test.relayed: child.sh: ERROR: player.c (160): Unexpected EOF!",
                           "info scribora.test.relayed: child.sh: the last line, not ended"}));
    EXPECT_EQ(relayedUnder(QString()),
              QStringList({"warning scribora.test.relayed: child.sh: qt.svg: a line of another category"}));
    EXPECT_EQ(relayedUnder(QStringLiteral("*=false")), QStringList());
}

} // namespace
