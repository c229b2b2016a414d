/*
 * Small helpers for tests: running work on a worker thread while the main event loop spins,
 * writing and reading files, encoding solid or split-colour images, finding formats in a
 * QTextDocument, checking word order in text, and running the qpdf tool. The functions keep no
 * state between calls.
 */
#include "tests/support/TestSupport.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QThread>

#include <gtest/gtest.h>

namespace testsupport {

void runOnWorker(const std::function<void()>& fn)
{
    QEventLoop loop;
    QThread* worker = QThread::create(fn);
    QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    if (!worker->isFinished())
        loop.exec();
    // wait joins the thread before it is deleted, even when finished arrived while run was still
    // unwinding.
    worker->wait();
    delete worker;
}

QUrl writeFile(const QString& path, const QByteArray& bytes)
{
    // Missing parent folders are created; the file is truncated, and a failed open gives an empty
    // URL.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    file.write(bytes);
    return QUrl::fromLocalFile(path);
}

QByteArray imageBytes(const QSize& size, const QColor& colour, const char* format)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // -1 keeps each format's default quality; only JPEG is saved at 95.
    image.save(&buffer, format, qstrcmp(format, "JPEG") == 0 ? 95 : -1);
    return bytes;
}

QByteArray pngBytes(const QSize& size, const QColor& colour) { return imageBytes(size, colour, "PNG"); }

QByteArray pngHalvesBytes(const QSize& size, const QColor& left, const QColor& right)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(left);
    for (int y = 0; y < size.height(); ++y)
        for (int x = size.width() / 2; x < size.width(); ++x)
            image.setPixelColor(x, y, right);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QTextCharFormat formatOf(const QTextDocument& document, const QString& words)
{
    const QTextCursor found = document.find(words);
    EXPECT_FALSE(found.isNull()) << qPrintable(words);
    QTextCursor cursor(const_cast<QTextDocument*>(&document));
    // A cursor reports the format of the character before it, so selectionStart() + 1 gives the
    // first found character; a miss falls back to position 1.
    cursor.setPosition(found.isNull() ? 1 : found.selectionStart() + 1);
    return cursor.charFormat();
}

QList<QTextImageFormat> imageFormatsOf(const QTextDocument& document)
{
    QList<QTextImageFormat> formats;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                formats.append(it.fragment().charFormat().toImageFormat());
    return formats;
}

void expectInOrder(const QString& text, const QStringList& words)
{
    qsizetype at = 0;
    for (const QString& word : words) {
        const qsizetype found = text.indexOf(word, at);
        // A missing word gives -1, failing the check, and leaves at unchanged so later words are
        // still searched.
        EXPECT_GE(found, at) << qPrintable(word) << " in " << qPrintable(text);
        if (found >= 0)
            at = found + word.size();
    }
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

int runQpdf(const QStringList& arguments, QString* output)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("qpdf"), arguments);
    if (!process.waitForFinished(60000))
        return -1;
    if (output)
        *output = QString::fromUtf8(process.readAll());
    // A crash or a 60-second timeout gives -1; merged channels put standard error into output too.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

} // namespace testsupport
