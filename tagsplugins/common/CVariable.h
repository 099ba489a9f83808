#ifndef CVARIABLE_H
#define CVARIABLE_H

#include <QByteArray>
#include <QString>
#include <QVector>

#include <array>

// CIP elementary type codes.
enum CIP_DATA_TYPE : int {
    CIP_ANY = 0,
    CIP_BOOL = 0xC1,
    CIP_SINT = 0xC2,
    CIP_INT = 0xC3,
    CIP_DINT = 0xC4,
    CIP_LINT = 0xC5,
    CIP_USINT = 0xC6,
    CIP_UINT = 0xC7,
    CIP_UDINT = 0xC8,
    CIP_ULINT = 0xC9,
    CIP_REAL = 0xCA,
    CIP_LREAL = 0xCB,
    CIP_STIME = 0xCC,
    CIP_DATE = 0xCD,
    CIP_TIMEOFDAY = 0xCE,
    CIP_DATEANDTIME = 0xCF,
    CIP_STRING = 0xD0,
    CIP_BYTE = 0xD1,
    CIP_WORD = 0xD2,
    CIP_DWORD = 0xD3,
    CIP_LWORD = 0xD4,
    CIP_STRING2 = 0xD5
};

// One part of a tag name: "Arr[2,3]" is the name Arr with the indices 2 and 3.
struct NameSegment
{
    QByteArray name;
    int indexCount = 0;
    std::array<quint16, 3> indices{{0, 0, 0}};
};

// One tag's request and reply: its name and path on the controller, its CIP type and
// element count, its value in the controller's byte order (strings: see setData) and the
// error of its last reply.
class CVariable
{
public:
    explicit CVariable(bool read = true);

    // Drops a leading "GVL." and splits the rest at "." into segments; -1 for an empty text.
    int setTagName(const QString &text);
    // The path sent to the controller: the text after the first "GVL.", else the text.
    void setTagPath(const QString &text);
    const QByteArray &getTagPath() const { return m_tagPath; }
    const QVector<NameSegment> &getTagName() const { return m_segments; }

    int getDataType() const { return m_dataType; }
    void setDataType(int code) { m_dataType = code; }
    // A type name of the table ("DINT", "STRING"...); an empty or unknown name changes nothing.
    void setDataType(const QString &name);
    int getElementNum() const { return m_elementCount; }
    void setElementNum(int count) { m_elementCount = count; }

    const QByteArray &getData() const { return m_data; }
    // -1 for no bytes. Non-string types keep the bytes as they are. STRING: a value to be
    // written (fromTag) is the panel's GBK text up to its first NUL, kept as UTF-8; a value
    // read from the controller is UTF-8, kept as GBK with one NUL after it.
    int setData(const char *bytes, int length, bool fromTag);

    int getErrorCode() const { return m_errorCode; }
    void setErrorCode(int code) { m_errorCode = code; }
    void clearErrorCode();
    const QByteArray &getErrorInfo() const { return m_errorText; }
    void setErrorInfo(const char *text);

    bool isRead() const { return m_read; }
    bool isRefreshed() const { return m_refreshed; }
    void setRefreshStatus(bool on) { m_refreshed = on; }

    // Bytes of the value on the wire: STRING the element count (read) or the text plus
    // its length word (write); a single BOOL 2; else count times the type's size.
    int getDataSize() const;
    static int getDataTypeLength(int code);
    static int dataTypeOfName(const QByteArray &name);

private:
    bool m_read = true;
    bool m_refreshed = false;
    int m_dataType = CIP_ANY;
    QVector<NameSegment> m_segments;
    QByteArray m_tagPath;
    int m_elementCount = 0;
    int m_errorCode = 0;
    QByteArray m_errorText;
    QByteArray m_data;
};

#endif // CVARIABLE_H
