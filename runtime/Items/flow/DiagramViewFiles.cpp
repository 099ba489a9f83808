// The files of a flow diagram: the XML file that holds the step tree and
// opens again, and the program text ("object:" lines) a controller reads.
#include "DiagramView.h"

#include "ActionItem.h"
#include "DiagramNode.h"
#include "HMIMetaInfo.h"
#include "PanelDebug.h"
#include "HMIFunctionType.h"
#include "QSSFileDialog.h"
#include "QSSMessageBox.h"
#include "PassiveNotice.h"
#include "UtilsHelper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

const QString kXmlFilter = QStringLiteral("XML files (*.xml)");

// The two-digit form of a number text: above 9 the text itself.
QString twoDigits(const QString &text)
{
    // Text that is no number counts as 0 and gives "00"; "7" and "007" both give "07".
    const int value = text.toInt();
    return value > 9 ? text : QStringLiteral("0") + QString::number(value);
}

// Action and index run together, an empty index counting as 01: action 3 without an index gives
// 0301, action 12 with index 4 gives 1204.
QString stepCode(const DiagramNode *node)
{
    const QString index = node->step->indexId().isEmpty() ? QStringLiteral("01") : node->step->indexId();
    return twoDigits(node->step->actionId()) + twoDigits(index);
}

QString trigger(const DiagramNode *node)
{
    return QStringLiteral("trig:") + stepCode(node) + QLatin1Char(',');
}

// The triggers are a run of trigger() texts, each ending in its own comma, so they join without a
// separator: object:0401 trig:0201,trig:0301,objectend.
QString objectLine(const DiagramNode *node, const QString &triggers)
{
    return QStringLiteral("object:") + stepCode(node) + QLatin1Char(' ') + triggers + QStringLiteral("objectend\n");
}

// The order of the elements is part of the format: the reader builds the step at actionId and by
// then needs left and indexId, and it hangs a childNode on a step that is already in its list.
void writeItems(QXmlStreamWriter &xml, const QList<DiagramNode *> &list)
{
    for (int i = 0; i < list.size(); ++i) {
        const DiagramNode *node = list.at(i);
        xml.writeStartElement(QStringLiteral("item"));
        xml.writeAttribute(QStringLiteral("class"), QStringLiteral("object"));
        xml.writeTextElement(QStringLiteral("index"), QString::number(i));
        xml.writeTextElement(QStringLiteral("indexId"), node->step->indexId());
        xml.writeTextElement(QStringLiteral("left"), QString::number(node->step->left()));
        xml.writeTextElement(QStringLiteral("actionId"), node->step->actionId());
        if (!node->children.isEmpty()) {
            xml.writeStartElement(QStringLiteral("childNode"));
            xml.writeAttribute(QStringLiteral("class"), QStringLiteral("array"));
            writeItems(xml, node->children);
            xml.writeEndElement();
        }
        xml.writeEndElement();
    }
}

// Reads the XML of a diagram into nodes; any element order and layout that
// keeps each item's `left` before its `actionId`.
class DiagramReader
{
public:
    DiagramReader(QIODevice *device, const DiagramView *view)
        : m_xml(device)
        , m_view(view)
    {
    }

    // False with the reader's error when the file is not well-formed or
    // nests deeper than the diagram takes.
    bool read(QList<DiagramNode *> &roots)
    {
        // Another root element is skipped without an error, so such a file reads as an empty
        // diagram.
        if (m_xml.readNextStartElement()) {
            if (m_xml.name() == QLatin1String("rootNode"))
                readItems(nullptr, roots, 1);
            else
                m_xml.skipCurrentElement();
        }
        // Reads on past the root element, since damage after it would otherwise go unnoticed.
        while (!m_xml.atEnd() && !m_xml.hasError())
            m_xml.readNext();
        return !m_xml.hasError();
    }

    QString error() const
    {
        return QStringLiteral("%1 (line %2)").arg(m_xml.errorString()).arg(m_xml.lineNumber());
    }

private:
    void readItems(DiagramNode *parent, QList<DiagramNode *> &list, int depth)
    {
        // The root list is depth 1, so 32 levels pass and the 33rd raises an error. From then on
        // readNextStartElement returns false, which ends the loops of the levels above as well.
        if (depth > DiagramView::MaxFileDepth) {
            m_xml.raiseError(QStringLiteral("steps nested deeper than %1 levels").arg(DiagramView::MaxFileDepth));
            return;
        }
        while (m_xml.readNextStartElement()) {
            if (m_xml.name() == QLatin1String("item"))
                readItem(parent, list, depth);
            else
                m_xml.skipCurrentElement();
        }
    }

    void readItem(DiagramNode *parent, QList<DiagramNode *> &list, int depth)
    {
        QString indexId;
        // Here and for left, -1 stands for not read yet. A left of -1 in the file therefore counts
        // as missing too, and no step is made from it.
        int index = -1;
        int left = -1;
        while (m_xml.readNextStartElement()) {
            const QStringRef name = m_xml.name();
            if (name == QLatin1String("index")) {
                index = m_xml.readElementText().toInt();
            } else if (name == QLatin1String("left")) {
                left = m_xml.readElementText().toInt();
            } else if (name == QLatin1String("indexId")) {
                indexId = m_xml.readElementText();
            } else if (name == QLatin1String("actionId")) {
                const QString actionId = m_xml.readElementText();
                if (left != -1) {
                    auto *step = new ActionItem(actionId, indexId, left);
                    step->setPicture(m_view->pictureName(actionId.toInt()));
                    // In the list at once, so that the caller can free it if a later part of the
                    // file fails.
                    list.append(new DiagramNode{ step, parent, {} });
                }
            } else if (name == QLatin1String("childNode") && index >= 0 && index < list.size()) {
                // The index was checked against the list, which holds this item only after its
                // actionId: the third item has index 2 and needs three entries. A childNode that
                // comes earlier is skipped with its contents.
                readItems(list.at(index), list.at(index)->children, depth + 1);
            } else {
                m_xml.skipCurrentElement();
            }
        }
    }

    QXmlStreamReader m_xml;
    const DiagramView *m_view;
};

} // namespace

// ---- dialogs ----------------------------------------------------------------------------------

QString DiagramView::flowFolder()
{
    const QString folder = UtilsHelper::HMIFunctionPath(HMIFunction_DataDirectory) + QStringLiteral("/flows");
    // mkpath also succeeds for a folder that exists. On failure the path is returned all the same
    // and only a debug line tells of it.
    if (!QDir().mkpath(folder))
        PANEL_DEBUG << "no folder for flow files:" << folder;
    return folder;
}

void DiagramView::slot_save()
{
    const QString name = QSSFileDialog::getSaveFileName(HMIMetaInfo::mainWidget(), tr("Save File"), flowFolder(),
                                                        kXmlFilter + QStringLiteral(";;Text files (*.nc)"));
    // The operator hears of a save, not only of a failure, and works on while
    // it is said.
    if (!name.isEmpty() && saveFile(name))
        m_savedNotice->showNotice(tr("%1 was saved.").arg(QFileInfo(name).fileName()));
}

bool DiagramView::saveFile(const QString &fileName)
{
    // Only the part after the last dot counts, and case matters: plan.v2.nc is a program text,
    // plan.XML is refused. The two writers give their own warnings, so only an unknown suffix is
    // reported here.
    const QString suffix = QFileInfo(fileName).suffix();
    bool saved = false;
    if (suffix == QLatin1String("nc"))
        saved = saveProgramText(fileName);
    else if (suffix == QLatin1String("xml"))
        saved = saveXml(fileName);
    else
        warnNotSaved(fileName, tr("Its name must end in \".xml\" or \".nc\"."));
    return saved;
}

void DiagramView::warnNotSaved(const QString &fileName, const QString &reason)
{
    PANEL_DEBUG << "flow diagram not saved:" << fileName << reason;
    QSSMessageBox box(QSSMessageBox::Warning, tr("Save File"), tr("%1 was not saved.").arg(fileName) + QLatin1Char('\n') + reason,
                      HMIMetaInfo::mainWidget());
    box.exec();
}

void DiagramView::slot_open()
{
    const QString name = QSSFileDialog::getOpenFileName(HMIMetaInfo::mainWidget(), tr("Open File"), flowFolder(),
                                                        kXmlFilter);
    if (!name.isEmpty() && QFileInfo::exists(name))
        openFile(name);
}

void DiagramView::openFile(const QString &fileName)
{
    // readConfigFile appends to the main sequence, so the old steps have to go first. If reading
    // fails, the diagram stays empty.
    clearDiagram();
    readConfigFile(fileName);
    relayout();
}

// ---- XML --------------------------------------------------------------------------------------

bool DiagramView::saveXml(const QString &fileName)
{
    // QSaveFile writes to a temporary file and replaces the target only in commit, so each return
    // before that leaves an earlier file as it was.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        warnNotSaved(fileName, file.errorString());
        return false;
    }
    QXmlStreamWriter xml(&file);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(4);
    xml.writeStartDocument(QStringLiteral("1.0"), true);
    xml.writeStartElement(QStringLiteral("rootNode"));
    xml.writeAttribute(QStringLiteral("class"), QStringLiteral("array"));
    writeItems(xml, m_roots);
    xml.writeEndElement();
    xml.writeEndDocument();
    if (xml.hasError() || !file.commit()) {
        warnNotSaved(fileName, file.errorString());
        return false;
    }
    return true;
}

bool DiagramView::readConfigFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qWarning("%s", qPrintable(QStringLiteral("can not read file %1, reason: %2").arg(fileName, file.errorString())));
        return false;
    }
    DiagramReader reader(&file, this);
    // Read into a list of its own, so m_roots is touched only once the whole file has proved
    // readable.
    QList<DiagramNode *> read;
    const bool whole = reader.read(read);
    if (!whole) {
        // A damaged file opens nothing rather than a part of its tree.
        qWarning("%s", qPrintable(QStringLiteral("can not read file %1, reason: %2").arg(fileName, reader.error())));
        for (DiagramNode *node : qAsConst(read))
            deleteNode(node);
        return false;
    }
    m_roots.append(read);
    return true;
}

// ---- program text -----------------------------------------------------------------------------

bool DiagramView::saveProgramText(const QString &fileName)
{
    if (fileName.isEmpty())
        return false;
    QSaveFile file(fileName);
    // Opened without the Text flag: the line ends are written out below, and on Windows that flag
    // would add a second carriage return to each.
    if (!file.open(QIODevice::WriteOnly)) {
        warnNotSaved(fileName, file.errorString());
        return false;
    }
    const QString text = programText(m_roots).replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    const QByteArray bytes = text.toUtf8();
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        warnNotSaved(fileName, file.errorString());
        return false;
    }
    return true;
}

QString DiagramView::programText(const QList<DiagramNode *> &list) const
{
    return listText(list, &list == &m_roots);
}

// Collects what triggers a step after the block: the last step of each lane or, where that step
// branches itself, the ends of its own lanes. Lanes ending in 0201 and 0301 give
// trig:0201,trig:0301, with the closing comma.
QString DiagramView::endTriggers(const QList<DiagramNode *> &children) const
{
    QString text;
    // normalizeLanes changes the steps' lane numbers even from this const method; without it
    // lanesOf would drop steps numbered past the count.
    const QList<QList<DiagramNode *>> lanes = lanesOf(children, normalizeLanes(children).size());
    for (const QList<DiagramNode *> &lane : lanes) {
        if (lane.isEmpty())
            continue;
        const DiagramNode *last = lane.last();
        text += last->children.isEmpty() ? trigger(last) : endTriggers(last->children);
    }
    return text;
}

// Writes the steps of one lane only; blocks below them are left to listText.
QString DiagramView::laneText(const QList<DiagramNode *> &lane) const
{
    QString text;
    for (int j = 0; j < lane.size(); ++j) {
        QString triggers;
        if (j == 0) {
            triggers = lane.first()->parent ? trigger(lane.first()->parent) : QString();
        } else {
            const DiagramNode *prev = lane.at(j - 1);
            triggers = prev->children.isEmpty() ? trigger(prev) : endTriggers(prev->children);
        }
        text += objectLine(lane.at(j), triggers);
    }
    return text;
}

// Gives lines to the main sequence itself and has laneText write the blocks. A block comes out
// just before the main step that follows it, and that step takes the block's end triggers. For
// 0101 with lanes 0201 and 0301, then 0401, the lines are 0101 (trig:0401), 0201 and 0301 (both
// trig:0101), 0401 (trig:0201 and trig:0301).
QString DiagramView::listText(const QList<DiagramNode *> &list, bool root) const
{
    QString text;
    for (int i = 0; i < list.size(); ++i) {
        const DiagramNode *node = list.at(i);
        if (i == 0) {
            if (!root)
                continue;
            // The main sequence runs in a cycle: its end triggers its first step.
            const DiagramNode *last = list.last();
            // A single step without branches triggers itself.
            text += objectLine(node, last->children.isEmpty() ? trigger(last) : endTriggers(last->children));
        } else {
            const DiagramNode *prev = list.at(i - 1);
            QString triggers;
            if (prev->children.isEmpty()) {
                triggers = trigger(prev);
            } else {
                const QList<QList<DiagramNode *>> lanes = lanesOf(prev->children, normalizeLanes(prev->children).size());
                for (const QList<DiagramNode *> &lane : lanes)
                    text += laneText(lane);
                triggers = endTriggers(prev->children);
            }
            // Steps with a parent have their line from laneText; a second one here would repeat
            // them.
            if (!node->parent)
                text += objectLine(node, triggers);
        }
        // The last step has no follower to bring out its block, so it is written here.
        if (i == list.size() - 1 && !node->children.isEmpty()) {
            const QList<QList<DiagramNode *>> lanes = lanesOf(node->children, normalizeLanes(node->children).size());
            for (const QList<DiagramNode *> &lane : lanes)
                text += laneText(lane);
        }
        text += listText(node->children, false);
    }
    return text;
}
