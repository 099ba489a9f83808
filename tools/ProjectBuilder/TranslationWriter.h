#ifndef TRANSLATIONWRITER_H
#define TRANSLATIONWRITER_H

#include "ProjectFileWriter.h"

// Writes the texts of the description's "texts" section, one translation
// catalogue ":/images/<language>.qm" per language, for the context
// "ScreenScene" (screens store translation keys: "12_text" -> "Pump"); an
// object value holds the catalogue of the context it is named after
// ("AlarmView": alarm texts and class names). The
// catalogues are compiled with Qt's lrelease; PANEL_LRELEASE overrides the
// one beside the resource compiler.
class TranslationWriter : public ProjectFileWriter
{
public:
    bool write(const QJsonObject &description, const QString &projectFolder, ResourceBundle &bundle,
               QString *error) override;

    static QString lreleasePath();
};

#endif
