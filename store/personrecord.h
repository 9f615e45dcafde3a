#pragma once

#include <QString>

#include <array>
#include <span>

namespace store {

// The 22 fields of a person, in the order they stand in a record.
enum class Field : quint8 {
    Namae,     // 名前
    Azana,     // 字
    Seinen,    // 生年
    Botunen,   // 没年
    Siin,      // 死因
    Syu,       // 出身州
    Gun,       // 出身地
    Ketuen,    // 血縁
    Kankei,    // 関係
    Sikan1,    // 仕官1
    Sikan2,    // 仕官2
    Sikan3,    // 仕官3
    Kani1,     // 官位1
    Kani2,     // 官位2
    Kani3,     // 官位3
    Sigo,      // 諡号
    Bikou,     // 備考
    Kubun,     // 区分
    Yomi,      // 読み
    Gaiji,     // 外字
    AzanaYomi, // 字読み
    Saku,      // 著作
};

constexpr int kFieldCount = 22;
constexpr int kRecordSize = 638;

struct FieldInfo
{
    Field field;
    const char16_t* name; // the field's Japanese name
    int offset;           // byte offset in the record
    int width;            // bytes
};

constexpr std::array<FieldInfo, kFieldCount> kFields{{
    {Field::Namae, u"名前", 0, 20},     {Field::Azana, u"字", 20, 10},      {Field::Seinen, u"生年", 30, 8},
    {Field::Botunen, u"没年", 38, 8},   {Field::Siin, u"死因", 46, 10},     {Field::Syu, u"出身州", 56, 10},
    {Field::Gun, u"出身地", 66, 20},    {Field::Ketuen, u"血縁", 86, 20},   {Field::Kankei, u"関係", 106, 10},
    {Field::Sikan1, u"仕官1", 116, 20}, {Field::Sikan2, u"仕官2", 136, 20}, {Field::Sikan3, u"仕官3", 156, 20},
    {Field::Kani1, u"官位1", 176, 20},  {Field::Kani2, u"官位2", 196, 20},  {Field::Kani3, u"官位3", 216, 20},
    {Field::Sigo, u"諡号", 236, 20},    {Field::Bikou, u"備考", 256, 200},  {Field::Kubun, u"区分", 456, 10},
    {Field::Yomi, u"読み", 466, 30},    {Field::Gaiji, u"外字", 496, 40},   {Field::AzanaYomi, u"字読み", 536, 20},
    {Field::Saku, u"著作", 556, 82},
}};

constexpr const FieldInfo& fieldInfo(Field f)
{
    return kFields[static_cast<size_t>(f)];
}

// How many bytes the given fields take, one after the other.
constexpr qsizetype fieldsWidth(std::span<const Field> fields)
{
    qsizetype width = 0;
    for (const Field field : fields)
        width += fieldInfo(field).width;
    return width;
}

// 著作 holds its text in the first 60 bytes, then CR LF, then 20 spaces.
constexpr int kSakuTextWidth = 60;
constexpr int kSakuTailSpaces = 20;

// One person: the 22 texts, in record order.
class PersonRecord
{
public:
    const QString& operator[](Field f) const { return m_texts[static_cast<size_t>(f)]; }
    QString& operator[](Field f) { return m_texts[static_cast<size_t>(f)]; }

    bool operator==(const PersonRecord&) const = default;

private:
    std::array<QString, kFieldCount> m_texts;
};

} // namespace store
