#pragma once

// The persons and row files the tests are made of, built one way for all.

#include "store/recordform.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <initializer_list>
#include <utility>

// A person with this name and these fields; the rest empty.
inline store::PersonRecord person(const QString& name,
                                  std::initializer_list<std::pair<store::Field, QString>> fields = {})
{
    store::PersonRecord r;
    r[store::Field::Namae] = name;
    for (const auto& [field, value] : fields)
        r[field] = value;
    return r;
}

// The record form of a fixture's person. A fixture that does not fit its
// fields ends the test run loudly, in every build type.
inline QByteArray recordBytes(const store::PersonRecord& record)
{
    const std::optional<QByteArray> form = store::buildRecordForm(record);
    if (!form)
        qFatal("a fixture's record does not fit its fields");
    return *form;
}

inline QByteArray personBytes(const QString& name, std::initializer_list<std::pair<store::Field, QString>> fields = {})
{
    return recordBytes(person(name, fields));
}

// A person told apart from others of the same name by 死因.
inline QByteArray personDying(const QString& name, const QString& siin)
{
    return personBytes(name, {{store::Field::Siin, siin}});
}

inline QByteArray joined(const QList<QByteArray>& records)
{
    QByteArray bytes;
    for (const QByteArray& r : records)
        bytes += r;
    return bytes;
}

// A record whose name begins with zero bytes: the name list leaves it out,
// so the list is shorter than the file.
inline QByteArray unnamedRecord()
{
    QByteArray r = personDying(QStringLiteral("消"), QStringLiteral("無名"));
    r.replace(0, 4, QByteArray(4, '\0'));
    return r;
}

// 乙 filled up with zero bytes instead of spaces: the list cuts the name at the first.
inline QByteArray nulPaddedRecord(const QString& siin)
{
    QByteArray r = personDying(QStringLiteral("乙"), siin);
    r.replace(2, 18, QByteArray(18, '\0'));
    return r;
}
