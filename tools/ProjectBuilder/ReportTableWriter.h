#ifndef REPORTTABLEWRITER_H
#define REPORTTABLEWRITER_H

#include "ProjectFileWriter.h"

// Writes the project's reports into "runtime.db": one "ReportList" row per
// report (Id, StreamData: the template stream) and one "ReportCell" row per
// cell with nodes (ReportId, Label "row x column", NodeData). Description:
//
//   "reports": [ { "id": 1, "version": "0.9.0.5", "gridColour": "404040",
//                  "rowHeights": [30, 30], "columnWidths": [120, 90],
//                  "cells": [ { "row": 0, "column": 1, "type": 2, "input": 1, "write": 1, "tag": "Edit",
//                               "decimals": 2, "dateTimeFormat": 3, "onText": "On", "offText": "Off",
//                               "calculation": 2, "function": 0, "range": [1, 2, 3, 2],
//                               "expression": "e", "custom": "",
//                               "style": { "family": "Droid Sans Fallback", "pixelSize": 16, "bold": 1,
//                                          "alignment": 132, "textColour": "#000000",
//                                          "backColour": "#ffffffff" } } ],
//                  "spans": [[0, 0, 1, 2]],
//                  "history": [ { "group": 3, "area": [1, 0, 8, 4], "orientation": 0, "refresh": 1,
//                                 "statistics": 0, "buttons": 1, "rangeKind": 0,
//                                 "columns": [[-1, 0, 0], ["Counter", 1, 0]] } ],
//                  "nodes": { "3 x 1": [[2, "Counter"], [1, "*2"]] } } ]
//
// "decimals" turns the fixed decimals on, "onText"/"offText" the on/off texts;
// a tag (cell, node of type 2, history column) is a name or an id. Static
// texts are translations of the context "ReportManage" ("<id>_<row+1> x <column+1>").
class ReportTableWriter : public ProjectFileWriter
{
public:
    bool write(const QJsonObject &description, const QString &projectFolder, ResourceBundle &bundle,
               QString *error) override;
};

#endif
