#ifndef RECIPETABLEWRITER_H
#define RECIPETABLEWRITER_H

#include "ProjectFileWriter.h"

// Writes the project's recipes into "runtime.db" as the PC tool does: the
// tables "RecipeList", "Elements" and "DataRecords" (records through the
// recipe store, so their blobs are the runtime's own form). An element's
// type, member count and byte length come from its tag. Description:
//
//   "recipes": [ { "id": 1, "name": "Mix", "displayName": "Mix", "synchronizeOffline": 1,
//                  "synchronizeConnection": 0,
//                  "elements": [ { "id": 1, "name": "Water", "tag": "Water", "default": 0,
//                                  "decimals": 1, "infotext": "", "displayName": "Water" } ],
//                  "records": [ { "id": 1, "name": "Batch A", "displayName": "Batch A",
//                                 "values": { "Water": 500, "Steps": [1, 2, 3] } },
//                               { "id": 2, "name": "Raw", "data": "<base64 of the Data blob>" } ] } ]
//
// The display names also become texts of the context "RecipeView" in every
// language ("<recipe>_DisplayName", "E_<recipe>_<element>_DisplayName",
// "E_<recipe>_<element>_Infotext", "D_<recipe>_<record>_DisplayName").
class RecipeTableWriter : public ProjectFileWriter
{
public:
    bool write(const QJsonObject &description, const QString &projectFolder, ResourceBundle &bundle,
               QString *error) override;

    // The description with the recipes' texts added (existing texts stay).
    static QJsonObject withRecipeTexts(const QJsonObject &description);
};

#endif
