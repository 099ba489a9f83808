/*
 * Gives the flow tests a temporary project with step pictures and a short text notation for step
 * trees. setUp() writes the pictures, points the runtime at the folder and loads a graphic list
 * that names them, so it has to succeed before a view asks for that list. describe() turns a
 * diagram's nodes into the notation and xmlOf() turns the notation into the file format, so a test
 * can load a tree and compare the result with the same string.
 */
#ifndef FLOWFIXTURE_H
#define FLOWFIXTURE_H

#include "ActionItem.h"
#include "DiagramNode.h"
#include "HMIMetaInfo.h"
#include "RuntimePictures.h"
#include "TextGraphLibrary.h"
#include "TextGraphTables.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QList>
#include <QTemporaryDir>

// A project folder with the graphic list 5010 of the flow editor's steps:
// ids 3 to 7, each an SVG picture of its own colour.
class FlowFixture
{
public:
    static constexpr int ListId = 5010;

    bool setUp()
    {
        if (!m_project.isValid() || !QDir().mkpath(m_project.filePath("images")))
            return false;
        initRuntimePictures();
        HMIMetaInfo::setProjectPath(m_project.path());
        TextGraphTables tables;
        QList<QPoint> ranges;
        QStringList names;
        for (int id = 3; id <= 7; ++id) {
            // Ranges and names grow together, so an id's range and its file name share a position:
            // 3 and step3.svg are both at 0.
            ranges.append(QPoint(id, id));
            names.append(QStringLiteral("step%1.svg").arg(id));
            QFile svg(m_project.filePath("images/" + names.last()));
            if (!svg.open(QIODevice::WriteOnly))
                return false;
            svg.write(QStringLiteral("<svg xmlns='http://www.w3.org/2000/svg' width='48' height='36'>"
                                     "<rect width='48' height='36' fill='%1'/></svg>")
                          .arg(colour(id).name())
                          .toUtf8());
        }
        tables.graphics.ranges.insert(ListId, ranges);
        tables.graphics.kinds.insert(ListId, 2);
        tables.graphics.entries.insert(ListId, names);
        return TextGraphLibrary::parse(TextGraphTables::write(tables));
    }

    // The factor 50 keeps the hues of ids 3 to 7 apart: 150, 200, 250, 300 and 350.
    static QColor colour(int id) { return QColor::fromHsv(id * 50 % 360, 200, 200).toRgb(); }
    QString path(const QString &name) const { return m_project.filePath(name); }

    // The tree as text: each step's action id (with its index id after ":"
    // when asked), its lane after "@" inside a branch block, its children in
    // brackets: "3(5@0 6@1 7@1) 4", "3:01(5:01@0) 4:02".
    static QString describe(const QList<DiagramNode *> &list, bool withIndex = false, bool nested = false)
    {
        QStringList parts;
        for (const DiagramNode *node : list) {
            QString part = node->step->actionId();
            if (withIndex)
                part += QLatin1Char(':') + node->step->indexId();
            // Top-level steps are written without a lane; the recursive call below passes true, so
            // steps in a block get theirs.
            if (nested)
                part += QLatin1Char('@') + QString::number(node->step->left());
            if (!node->children.isEmpty())
                part += QLatin1Char('(') + describe(node->children, withIndex, true) + QLatin1Char(')');
            parts.append(part);
        }
        return parts.join(QLatin1Char(' '));
    }

    // The XML of a tree given as text as describe() writes it (index ids "01"
    // unless given).
    static QByteArray xmlOf(const QString &tree)
    {
        int at = 0;
        return "<rootNode class=\"array\">" + items(tree, at) + "</rootNode>";
    }

private:
    // Reads one list of siblings and stops at its closing bracket without taking it; the caller
    // steps over it. The position is shared by reference, so after a block the outer call goes on
    // where the inner one ended.
    static QByteArray items(const QString &tree, int &at)
    {
        QByteArray xml;
        int index = 0;
        while (at < tree.size() && tree.at(at) != QLatin1Char(')')) {
            if (tree.at(at) == QLatin1Char(' ')) {
                ++at;
                continue;
            }
            QString action;
            while (at < tree.size() && tree.at(at).isDigit())
                action += tree.at(at++);
            // "3" gets the index id 01, while "3:" gets an empty one, because the colon clears the
            // default.
            QString indexId = QStringLiteral("01");
            if (at < tree.size() && tree.at(at) == QLatin1Char(':')) {
                indexId.clear();
                ++at;
                while (at < tree.size() && tree.at(at).isDigit())
                    indexId += tree.at(at++);
            }
            QString left = QStringLiteral("0");
            if (at < tree.size() && tree.at(at) == QLatin1Char('@')) {
                left.clear();
                ++at;
                while (at < tree.size() && (tree.at(at).isDigit() || tree.at(at) == QLatin1Char('-')))
                    left += tree.at(at++);
            }
            // left goes before actionId because the reader makes no step of an item in the other
            // order, as itemsWithoutAStep() in tst_FlowFiles shows.
            xml += "<item class=\"object\"><index>" + QByteArray::number(index++) + "</index><indexId>" + indexId.toUtf8() + "</indexId><left>"
                + left.toUtf8() + "</left><actionId>" + action.toUtf8() + "</actionId>";
            if (at < tree.size() && tree.at(at) == QLatin1Char('(')) {
                ++at;
                xml += "<childNode class=\"array\">" + items(tree, at) + "</childNode>";
                ++at;
            }
            xml += "</item>";
        }
        return xml;
    }

    QTemporaryDir m_project;
};

#endif
