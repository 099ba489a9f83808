#ifndef PRINTERSERVER_H
#define PRINTERSERVER_H

#include "DataLogPrintRecord.h"
#include "PrintTable.h"
#include "PrinterStatus.h"

#include <QString>
#include <QThread>

#include <atomic>

class PageCanvas;
class QSqlQuery;

// Prints tables on a USB laser printer: a view fills its print record, hands
// it over (setPrintSource) and starts the thread; the run finds the printer's
// model from its IEEE 1284 device id, sends the model's firmware, draws the
// table as 1-bit A4 pages (PrinterPages.cpp), saves each as a PBM file in
// "/home/temp" and pipes it through the model's converter into the printer
// node. Every outcome goes out as printerStatusChanged.
//
// One print at a time: callers test isRunning() and drop their request while
// a run goes on. The record is copied at hand-over (the texts of a model,
// the recipe's list row), so the view may change or go meanwhile. Files and
// the node are written directly and the converter runs as an argument vector
// through the command runner (CommandRunner::runToFile), never through a shell.
class PrinterServer : public QThread
{
    Q_OBJECT

public:
    enum PrintKind { DataLog = 0, AlarmLog = 1, CurrentAlarms = 2, Recipe = 3, Nothing = 4 };

    static PrinterServer *instance();
    static void releaseInstance();

    // Stores the kind and a copy of the record of that kind (a
    // DataLogPrintRecord, AlarmPrintRecord or RecipePrintRecord); any other
    // kind stores the kind alone. Called in the GUI thread while the
    // thread is not running; ignored while it runs.
    void setPrintSource(void *job, int kind);
    int printKind() const { return m_kind; }
    // The copies of the last hand-over (read while the thread is not running).
    DataLogPrintRecord dataLogRecord() const { return m_dataLog; }
    PrintTable printTable() const { return m_table; }
    // The row of the supported-printer table the last detection found.
    int printerModelIndex() const { return m_modelIndex; }

    // The printer node: "/dev/usb/lp0" on boards that have "/etc/HMI_T113"
    // or device type 51, else "/dev/lp0" (board paths).
    static QString printerNode();
    // The model of the printer at the node; false without a printer node or
    // a usable device id. A plain file as node (a PC) takes its id text from
    // "<node>.id".
    static bool readPrinterModel(QString &model);
    static int findSupportedPrinter(const QString &model);
    // The pauses of the printer's steps (1 s after a detection, 5 s after a
    // failed firmware or an empty print) in percent (tests shorten them).
    static void setPausePercent(int percent);

signals:
    void printerStatusChanged(PRINTER_STATUS status);

protected:
    void run() override;

private:
    PrinterServer() = default;
    ~PrinterServer() override;

    bool detectPrinter();
    bool sendFirmware(int row);
    void makePageFileName(int page);
    bool printPage(QImage &page);
    bool sendFileToPrinter();
    void removeTempFolder();
    void report(PRINTER_STATUS status);
    void pause(int ms);
    void readRecipeBlock(int recipeId);

    // PrinterPages.cpp: the four page drawings.
    void printDataLogPages();
    void printAlarmLogPages();
    void printCurrentAlarmPages();
    void printRecipePages();
    void printAlarmPages(bool history);
    void drawRecipeBlock(PageCanvas &canvas);
    bool finishPage(PageCanvas &canvas, int page);
    void reportEmpty();

    std::atomic<int> m_kind { Nothing };
    DataLogPrintRecord m_dataLog;
    int m_dpi = 0;
    PrintTable m_table;
    int m_recipeId = -1;
    QString m_recipeName;
    QString m_dataRecordName;
    // The recipe's row of "RecipeList" as the page shows it: storage
    // location, path, version and the three synchronisation bits as texts;
    // all empty when the recipe has no row.
    QStringList m_recipeBlock;
    int m_modelIndex = -1;
    QString m_pageFilePath;
    QString m_printFolder;
};

#endif
