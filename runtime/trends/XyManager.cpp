/*
 * Passes tag changes on to the XY curves that use the tag. A change of an array's element is first
 * mapped to the array tag, so curves are asked about and given the whole array's id and value.
 * Ranges come from setArrayTags() and curves from addItem(); the curves are not owned here.
 */
#include "XyManager.h"

#include "CurveRecords.h"
#include "TrendTags.h"
#include "XYCurve.h"

namespace {

XyManager *g_xyManager = nullptr;

} // namespace

void XyManager::initInstance(QObject *parent)
{
    if (!g_xyManager)
        g_xyManager = new XyManager(parent, std::make_unique<ServiceTrendTags>());
}

XyManager *XyManager::instance()
{
    return g_xyManager;
}

TrendTags *XyManager::curveTags()
{
    static ServiceTrendTags serviceTags;
    return g_xyManager ? g_xyManager->tags() : &serviceTags;
}

XyManager::XyManager(QObject *parent, std::unique_ptr<TrendTags> tags)
    : QObject(parent)
    , m_tags(std::move(tags))
{
}

XyManager::~XyManager()
{
    // makeInstance() may have put another manager in place, which must stay.
    if (g_xyManager == this)
        g_xyManager = nullptr;
}

void XyManager::makeInstance()
{
    g_xyManager = this;
}

void XyManager::addItem(XYCurve *curve)
{
    if (curve && !m_curves.contains(curve))
        m_curves.append(curve);
}

void XyManager::removeItem(XYCurve *curve)
{
    m_curves.removeAll(curve);
}

bool XyManager::containsTag(int tagId) const
{
    return tagId != -1 && arrayTagOf(tagId) != -1;
}

int XyManager::arrayTagOf(int tagId) const
{
    if (tagId == -1)
        return -1;
    for (auto it = m_arrays.cbegin(); it != m_arrays.cend(); ++it) {
        // Both ends belong to the range: with array tag 50 covering 100 to 109, tag 109 gives 50
        // and tag 110 gives -1.
        if (tagId >= it->first && tagId <= it->last)
            return it.key();
    }
    return -1;
}

void XyManager::setArrayTags(const QByteArray &bytes)
{
    for (const XyArrayRange &range : XyArrayInfo::read(bytes)) {
        // The first range read for an array tag stays; later ones are ignored.
        if (range.arrayTagId == -1 || m_arrays.contains(range.arrayTagId))
            continue;
        m_arrays.insert(range.arrayTagId, { range.first, range.last, range.spare });
    }
}

void XyManager::slot_tagValueChanged(int tagId, int)
{
    const int arrayTag = arrayTagOf(tagId);
    const int id = arrayTag != -1 ? arrayTag : tagId;
    const QVariant value = m_tags->value(id);
    // A curve's slot may repaint but never removes curves.
    const QList<XYCurve *> curves = m_curves;
    for (XYCurve *curve : curves) {
        if (curve->usesTag(id))
            curve->slot_tagIdChanged(value, 0, id);
    }
}
