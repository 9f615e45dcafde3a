#pragma once

#include "store/recordform.h"

#include <QByteArray>
#include <QtGlobal>

// The record form of a fixture's person. A fixture that does not fit its
// fields ends the test run loudly, in every build type.
inline QByteArray recordBytes(const store::PersonRecord& record)
{
    const std::optional<QByteArray> form = store::buildRecordForm(record);
    if (!form)
        qFatal("a fixture's record does not fit its fields");
    return *form;
}
