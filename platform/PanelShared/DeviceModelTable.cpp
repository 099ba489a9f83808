/*
 * Answers questions about a device type from one constant table. find() locates the row, has()
 * tests its feature bits, and identityModels() picks the rows that carry a name. The table does
 * not change at run time, so these calls need no lock, and the row pointers they give out stay
 * valid while the program runs.
 */
#include "DeviceModelTable.h"

namespace {

using F = DeviceModel;
// Widths start with W and heights with H. W4 and H4 are both 480, but one is the width of a
// 480x272 screen and the other the height of an 800x480 one.
constexpr short W8 = 800, H4 = 480, W10 = 1024, H6 = 600, H7 = 768, W4 = 480, H2 = 272;

// The identity page's models first, in its order; then the types it does not
// offer. "E" in a model name is the Ethernet port.
const DeviceModel kModels[] = {
    { 1, "KR5070T(800x480)", W8, H4, 0 },
    { 2, "KR5070E(800x480)", W8, H4, F::Ethernet },
    { 11, "KR5070S(800x480)", W8, H4, 0 },
    { 8, "KRP60E(800x480)", W8, H4, F::Ethernet },
    { 100, "KR5070EI_4G_AC(800x480)", W8, H4, F::Ethernet | F::Iot4G },
    { 101, "KR5070SI_4G(800x480)", W8, H4, F::Iot4G },
    { 107, "KRU5070EI(800x480)", W8, H4, F::Ethernet | F::Iot4G | F::G5M },
    { 108, "KRU5070E(800x480)", W8, H4, F::Ethernet | F::G5M },
    { 102, "KR5070SI_WIFI(800x480)", W8, H4, F::Wifi | F::IotWifi },
    { 109, "KRU5070E_WQX(1024x600)", W10, H6, F::Ethernet | F::Wifi | F::KQ },
    { 115, "KRU5070E_SQX(1024x600)", W10, H6, F::Ethernet | F::KQ | F::A40i },
    { 111, "KR5070T_AC_QN1(800x480)", W8, H4, F::A40i },
    { 110, "KR5070S_QN1(800x480)", W8, H4, F::A40i },
    { 112, "KR5070E_QN1(800x480)", W8, H4, F::Ethernet | F::A40i },
    { 113, "KR5100E_QN1(1024x600)", W10, H6, F::Ethernet | F::A40i },
    { 103, "KR5070EI_4G(1024x600)", W10, H6, F::Ethernet | F::Iot4G },
    { 104, "KR5070EI_WIFI(1024x600)", W10, H6, F::Ethernet | F::Wifi | F::IotWifi },
    { 105, "KR5100EI_4G(1024x600)", W10, H6, F::Ethernet | F::Iot4G },
    { 106, "KR5100EI_WIFI(1024x600)", W10, H6, F::Ethernet | F::Wifi | F::IotWifi },
    { 3, "KR5100E(1024x600)", W10, H6, F::Ethernet },
    { 9, "RA501(1024x768)", W10, H7, F::Ethernet },
    { 12, "KR5100S(1024x600)", W10, H6, 0 },
    { 10, "KR5150E(1024x768)", W10, H7, F::Ethernet },
    { 15, "KR5070T_AC(800x480)", W8, H4, 0 },
    { 4, "KR5043T(480x272)", W4, H2, F::Hotkey },
    { 16, "KR5043E(480x272)", W4, H2, F::Ethernet | F::Hotkey },
    { 114, "KR5100E_2E(1024x600)", W10, H6, F::Ethernet | F::A40i },
    { 200, "JX01_70E(800x480)", W8, H4, F::Ethernet },
    { 116, "KRS5070S(800x480)", W8, H4, F::A40i },
    { 117, "KRS5070E(800x480)", W8, H4, F::Ethernet },
    { 118, "KRS5070SH(1024x600)", W10, H6, 0 },
    { 119, "KRS5070EH(1024x600)", W10, H6, F::Ethernet },
    { 120, "KRS5100S(1024x600)", W10, H6, F::A40i | F::A40iIot | F::Iot },
    { 121, "KRS5100E(1024x600)", W10, H6, F::Ethernet | F::A40i | F::A40iIot | F::Iot },
    { 51, "KR5150P(1024x768)", W10, H7, F::Ethernet },
    { 5, nullptr, W8, H4, F::Wifi },
    { 6, nullptr, W8, H4, 0 },
    { 7, nullptr, W8, H4, 0 },
    { 13, nullptr, W10, H7, F::Ethernet },
    { 122, nullptr, W8, H4, F::Ethernet | F::A40i | F::A40iIot | F::Iot },
    { 130, nullptr, W8, H4, F::Ethernet | F::T113 },
    { 131, nullptr, W8, H4, F::Ethernet | F::T113 },
    { 132, nullptr, W8, H4, F::Ethernet | F::T113 | F::Iot },
    { 133, nullptr, W8, H4, F::Ethernet | F::T113 | F::Iot },
};

} // namespace

// The rows are in display order, not sorted by type (1, 2, 11, 8 and so on), so the search is
// linear. If two rows had the same type the first would win, so a new row needs a type of its own.
const DeviceModel *DeviceModelTable::find(int type)
{
    for (const DeviceModel &model : kModels) {
        if (model.type == type)
            return &model;
    }
    return nullptr;
}

// With several bits in `feature`, one match is enough: type 109 has KQ but not G5M, and asking for
// both gives true. An unknown type has no feature.
bool DeviceModelTable::has(int type, unsigned feature)
{
    const DeviceModel *model = find(type);
    return model && model->has(feature);
}

QVector<const DeviceModel *> DeviceModelTable::identityModels()
{
    QVector<const DeviceModel *> models;
    for (const DeviceModel &model : kModels) {
        // Rows without a name, such as types 5 and 130, are skipped here but are still found by
        // find() and has().
        if (model.name)
            models.append(&model);
    }
    return models;
}
