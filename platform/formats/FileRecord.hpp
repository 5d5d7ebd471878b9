#pragma once

#include "LittleEndian.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

// A fixed-size record of a stored file: a struct whose static Fields(Record, Field) names every
// field once, in file order, and whose Size is the record's length in the file. Reading and
// writing both follow that one list, so a record cannot be read in one order and written in
// another.

template <class Record> constexpr std::size_t RecordFieldBytes()
{
    Record record{};
    std::size_t bytes = 0;
    Record::Fields(record, [&bytes](const auto& Field) { bytes += sizeof(Field); });
    return bytes;
}

template <class Record> std::array<std::uint8_t, Record::Size> RecordBytes(const Record& Value)
{
    LittleEndianWriter<Record::Size> writer;
    Record::Fields(Value, [&writer](auto Field) { writer.Put(Field); });
    return writer.Bytes();
}

template <class Record> Record ReadRecord(std::span<const std::uint8_t, Record::Size> Bytes)
{
    Record record;
    LittleEndianReader reader(Bytes);
    Record::Fields(record, [&reader](auto& Field) { reader.Get(Field); });
    return record;
}
