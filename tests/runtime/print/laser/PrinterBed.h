#ifndef PRINTERBED_H
#define PRINTERBED_H

#include "CommandRunner.h"
#include "PanelRootDir.h"
#include "PrinterServer.h"
#include "RecordingCommandRunner.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QList>
#include <QMutex>
#include <QSemaphore>
#include <QSignalSpy>

#include <memory>

// The converter as the printer server's tests see it: every call recorded
// (RecordingCommandRunner), the page file it was given kept as an image
// before the server deletes it, a chosen call failing, and calls held until
// the test lets them go (a printer busy with a page).
class PageKeeper : public RecordingCommandRunner
{
public:
    CommandResult runToFile(const QString &program, const QStringList &arguments, const QString &outputFile,
                            int timeoutMs) override
    {
        if (m_held)
            m_release.acquire();
        {
            QMutexLocker guard(&m_lock);
            m_pagePaths << arguments.value(arguments.size() - 1);
            m_pages << QImage(arguments.value(arguments.size() - 1));
        }
        CommandResult result = RecordingCommandRunner::runToFile(program, arguments, outputFile, timeoutMs);
        if (calls().size() == m_failAt)
            result.exitCode = 1;
        return result;
    }

    void failAtCall(int n) { m_failAt = n; }
    void hold() { m_held = true; }
    void release()
    {
        m_held = false;
        m_release.release(100);
    }
    QList<QImage> pages() const
    {
        QMutexLocker guard(&m_lock);
        return m_pages;
    }
    QStringList pagePaths() const
    {
        QMutexLocker guard(&m_lock);
        return m_pagePaths;
    }

private:
    mutable QMutex m_lock;
    QList<QImage> m_pages;
    QStringList m_pagePaths;
    QSemaphore m_release;
    std::atomic<bool> m_held { false };
    int m_failAt = -1;
};

// A panel root with a printer: the node "/dev/lp0" a plain file whose id
// text is "lp0.id", the firmware files under "/fireware", the converter
// replaced by a PageKeeper and the server's pauses cut to nothing.
class PrinterBed
{
public:
    // On `root` when given (the test's own panel root), else on a root of its own.
    explicit PrinterBed(const QByteArray &deviceId = "MFG:Hewlett-Packard;MDL:HP LaserJet 1020;CMD:ACL;",
                        const PanelRootDir *root = nullptr)
        : m_ownRoot(root ? nullptr : new PanelRootDir)
        , m_root(root ? *root : *m_ownRoot)
    {
        m_root.makeDir(QStringLiteral("/dev"));
        m_root.makeDir(QStringLiteral("/fireware"));
        QFile(node()).open(QIODevice::WriteOnly);
        setDeviceId(deviceId);
        for (const char *name : { "sihp1000.dl", "sihp1005.dl", "sihp1018.dl", "sihp1020.dl" })
            writeFile(m_root.filePath(QStringLiteral("/fireware/") + QLatin1String(name)), firmware(name));
        PrinterServer::setPausePercent(0);
        CommandRunner::setInstance(&m_keeper);
    }
    ~PrinterBed()
    {
        m_keeper.release();
        PrinterServer::instance()->wait();
        CommandRunner::setInstance(nullptr);
        PrinterServer::setPausePercent(100);
    }

    static QByteArray firmware(const char *name) { return QByteArray("firmware of ") + name + QByteArray(300, '\x5a'); }
    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(bytes);
    }

    const PanelRootDir &root() const { return m_root; }
    QString node() const { return m_root.filePath(QStringLiteral("/dev/lp0")); }
    void setDeviceId(const QByteArray &id) { writeFile(node() + QStringLiteral(".id"), id); }
    QByteArray nodeBytes() const
    {
        QFile file(node());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    PageKeeper &converter() { return m_keeper; }

    // Hands `job` of `kind` to the server, runs it to its end and gives the
    // statuses it reported.
    QList<int> print(void *job, int kind)
    {
        PrinterServer *server = PrinterServer::instance();
        QSignalSpy spy(server, &PrinterServer::printerStatusChanged);
        server->setPrintSource(job, kind);
        server->start();
        server->wait();
        QList<int> statuses;
        for (const QList<QVariant> &arguments : qAsConst(spy))
            statuses << arguments.at(0).value<PRINTER_STATUS>();
        return statuses;
    }

private:
    std::unique_ptr<PanelRootDir> m_ownRoot;
    const PanelRootDir &m_root;
    PageKeeper m_keeper;
};

// Black pixels of a page as the converter got it (a 1-bit image), read
// without converting the 35-megapixel page.
class PageInk
{
public:
    explicit PageInk(const QImage &page)
        : m_page(page.format() == QImage::Format_Mono ? page : page.convertToFormat(QImage::Format_Mono))
        , m_blackBit(m_page.colorCount() == 2 && qGray(m_page.color(1)) < 128 ? 1 : 0)
    {
    }
    bool black(int x, int y) const
    {
        return ((m_page.constScanLine(y)[x >> 3] >> (7 - (x & 7))) & 1) == m_blackBit;
    }
    const QImage &image() const { return m_page; }

private:
    QImage m_page;
    int m_blackBit;
};

// The rows of a page image that carry a rule across the whole table width
// (every pixel black from x 236 to 4724).
inline QList<int> fullWidthRules(const QImage &page)
{
    const PageInk ink(page);
    QList<int> rows;
    for (int y = 0; y < ink.image().height(); ++y) {
        bool full = true;
        for (int x = 236; x <= 4724 && full; ++x)
            full = ink.black(x, y);
        if (full)
            rows << y;
    }
    return rows;
}

// Whether any pixel of `area` of the page is black.
inline bool hasInk(const QImage &page, const QRect &area)
{
    const PageInk ink(page);
    const QRect clipped = area & ink.image().rect();
    for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
        for (int x = clipped.left(); x <= clipped.right(); ++x) {
            if (ink.black(x, y))
                return true;
        }
    }
    return false;
}

#endif
