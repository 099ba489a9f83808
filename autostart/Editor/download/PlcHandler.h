#ifndef PLCHANDLER_H
#define PLCHANDLER_H

#include "DownEngine.h"

#include <QtCore/QCoreApplication>

class ImportExportPage;

// The import and export page's side of a serial program download: the
// engine's errors, questions and progress shown on the page, the download
// password asked for. Lives on the stack of the action that runs the
// download.
class PlcHandler : public DownEngine::EventHandler
{
    Q_DECLARE_TR_FUNCTIONS(PlcHandler)

public:
    PlcHandler(ImportExportPage *page, DownEngine *engine) : m_page(page), m_engine(engine) {}

    int handle(int event, int value, const char *text) override;
    // "ERROR:" and the text of an engine error code.
    static QString errorText(int value);

private:
    ImportExportPage *m_page;
    DownEngine *m_engine;
};

#endif
