#pragma once
// Typed field values: conversion of any QVariant to a field's type, comparison
// for ordering and equality for locate. Pure functions, shared by the table and
// the data-packet reader.

#include "MemTable.h"

namespace velmora::ds {

// Converts `value` to the storage form of the field's type:
// String/Memo -> QString, Int32 -> int, Int64 -> qlonglong, Double -> double,
// Boolean -> bool, Date -> QDate, DateTime -> QDateTime, Blob -> QByteArray,
// Decimal -> QString with the exact value in canonical form ("-1234.5", "0.05", "0";
// text may carry a plus sign, leading or trailing zeros and an exponent; a double
// becomes its shortest exact text, 0.1 -> "0.1").
// A null or invalid QVariant, and an empty text, become null; a Memo keeps an empty
// text as empty text. Text longer than a String field's size is cut at the size (as
// the client dataset does), one unit shorter when the cut would split a surrogate pair.
// Throws DataSetError when the value cannot be read as the type.
QVariant toFieldValue(const FieldDef& field, const QVariant& value);

// Three-way comparison of two stored values of one type; null sorts first.
// Decimals compare by their exact value.
// Text compares by code point (plain QString order).
int compareFieldValues(FieldType type, const QVariant& a, const QVariant& b);

// Equality of two stored values of one type (null equals null only).
bool sameFieldValue(FieldType type, const QVariant& a, const QVariant& b);

}  // namespace velmora::ds
