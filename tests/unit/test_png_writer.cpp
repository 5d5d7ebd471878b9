/*
 * Takes the output of IconPng::EncodeRgbaPng apart again and compares it with what the PNG format
 * asks for. ReadChunks splits the file and checks the CRCs, then the test compares the header and
 * inflates the image data with zlib, so the writer's own code is not used to judge it. A second
 * test covers the sizes and byte counts that must be refused.
 */
#include "FormcError.hpp"
#include "PngWriter.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Each byte is widened before its shift, because a byte of 0x80 or more shifted by 24 would
// overflow int. at() throws past the end, so a file cut short fails the test. The bytes 0, 0, 0,
// 13 give 13.
std::uint32_t BigEndian32(const Bytes& Data, std::size_t At)
{
    return std::uint32_t{Data.at(At)} << 24 | std::uint32_t{Data.at(At + 1)} << 16 |
           std::uint32_t{Data.at(At + 2)} << 8 | Data.at(At + 3);
}

// One chunk without its length and CRC, which ReadChunks has used up by then.
struct Chunk
{
    std::string Type;
    Bytes Data;
};

// Splits a PNG into its chunks, checking each CRC with zlib's own, independent of the writer.
std::vector<Chunk> ReadChunks(const Bytes& Png)
{
    const Bytes signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    EXPECT_EQ(Bytes(Png.begin(), Png.begin() + 8), signature);
    std::vector<Chunk> chunks;
    for (std::size_t at = 8; at < Png.size();) {
        std::uint32_t length = BigEndian32(Png, at);
        const std::uint8_t* typeAndData = Png.data() + at + 4;
        // Read before the CRC is computed: a length that runs past the end throws here, before
        // crc32 follows the raw pointer.
        std::uint32_t crc = BigEndian32(Png, at + 8 + length);
        // The CRC covers the type and the data, not the length field, hence 4 + length bytes.
        EXPECT_EQ(crc, crc32(0, typeAndData, 4 + length)) << "chunk at " << at;
        chunks.push_back({std::string(typeAndData, typeAndData + 4),
                          Bytes(typeAndData + 4, typeAndData + 4 + length)});
        // Length, type and CRC take 12 bytes beside the data: IHDR with 13 bytes starts at 8, so
        // the next chunk starts at 33.
        at += 12 + length;
    }
    return chunks;
}

// Pixels with no symmetry and different channels, so swapped channels or rows show.
Bytes Pattern(std::uint32_t Width, std::uint32_t Height)
{
    Bytes rgba(std::size_t{Width} * Height * 4);
    // The first pixel is 3, 10, 17, 24; later bytes wrap at 256.
    for (std::size_t i = 0; i < rgba.size(); ++i)
        rgba[i] = static_cast<std::uint8_t>(i * 7 + i / 5 + 3);
    return rgba;
}

TEST(PngWriter, WritesRgbaRowsThatZlibInflatesBackUnfiltered)
{
    struct Case
    {
        std::uint32_t Width;
        std::uint32_t Height;
    };
    // 200 x 100 needs two stored deflate blocks: 80,100 bytes of rows against 65,535 a block.
    for (Case size : {Case{1, 1}, Case{3, 2}, Case{32, 32}, Case{200, 100}}) {
        SCOPED_TRACE(std::to_string(size.Width) + " x " + std::to_string(size.Height));
        Bytes rgba = Pattern(size.Width, size.Height);
        std::vector<Chunk> chunks =
            ReadChunks(IconPng::EncodeRgbaPng(size.Width, size.Height, rgba));

        // Fatal, because the lines below index the three chunks. It also fixes that all the image
        // data is in a single IDAT.
        ASSERT_EQ(chunks.size(), 3u);
        EXPECT_EQ(chunks[0].Type, "IHDR");
        Bytes header = {0, 0, 0, 0, 0, 0, 0, 0, 8, 6, 0, 0, 0}; // 8 bits, RGBA, no interlace
        for (int i = 0; i < 4; ++i) {
            // Most significant byte first: a width of 200 becomes 0, 0, 0, 200, and the height
            // follows in bytes 4 to 7.
            header[static_cast<std::size_t>(i)] =
                static_cast<std::uint8_t>(size.Width >> (24 - 8 * i));
            header[static_cast<std::size_t>(4 + i)] =
                static_cast<std::uint8_t>(size.Height >> (24 - 8 * i));
        }
        EXPECT_EQ(chunks[0].Data, header);
        EXPECT_EQ(chunks[1].Type, "IDAT");
        EXPECT_EQ(chunks[2].Type, "IEND");
        EXPECT_TRUE(chunks[2].Data.empty());

        Bytes expected;
        std::size_t rowBytes = std::size_t{size.Width} * 4;
        for (std::size_t row = 0; row < size.Height; ++row) {
            // Filter type 0 in front of each row means the row's bytes are stored as they are; 3 x
            // 2 pixels make 2 * (1 + 12) = 26 bytes.
            expected.push_back(0);
            auto first = rgba.begin() + static_cast<std::ptrdiff_t>(row * rowBytes);
            expected.insert(expected.end(), first, first + static_cast<std::ptrdiff_t>(rowBytes));
        }
        // uncompress() also checks the stream's Adler-32.
        Bytes inflated(expected.size() + 1);
        // Goes in as the room available and comes back as the length written. The spare byte lets
        // a stream one byte too long inflate, so that the comparison shows it.
        uLongf inflatedSize = static_cast<uLongf>(inflated.size());
        ASSERT_EQ(uncompress(inflated.data(), &inflatedSize, chunks[1].Data.data(),
                             static_cast<uLong>(chunks[1].Data.size())),
                  Z_OK);
        inflated.resize(inflatedSize);
        EXPECT_EQ(inflated, expected);
    }
}

TEST(PngWriter, RefusesSizesThePixelsOrTheFormatDoNotHold)
{
    struct Case
    {
        std::uint32_t Width;
        std::uint32_t Height;
        std::size_t Bytes;
        std::string Message;
    };
    // The order of the writer's checks shows here: the largest square comes with 0 bytes, yet the
    // message is about its size and not about the missing pixels. 2147483648 is one past the
    // limit, and 2 x 2 needs 16 bytes, so 15 and 17 miss by one and 32 is double.
    const Case cases[] = {
        {0, 1, 0, "PNG: expected width and height from 1 to 2147483647, got 0 x 1"},
        {1, 0, 0, "PNG: expected width and height from 1 to 2147483647, got 1 x 0"},
        {0x80000000u, 1, 0,
         "PNG: expected width and height from 1 to 2147483647, got 2147483648 x 1"},
        {0x7fffffffu, 0x7fffffffu, 0,
         "PNG: 2147483647 x 2147483647 pixels are more than this writer takes, 1 GiB of rows"},
        {2, 2, 15, "PNG: expected 2 x 2 RGBA pixels, got 15 bytes"},
        {2, 2, 17, "PNG: expected 2 x 2 RGBA pixels, got 17 bytes"},
        {2, 2, 32, "PNG: expected 2 x 2 RGBA pixels, got 32 bytes"},
    };
    for (const Case& c : cases) {
        Bytes rgba(c.Bytes);
        try {
            IconPng::EncodeRgbaPng(c.Width, c.Height, rgba);
            ADD_FAILURE() << "no error for " << c.Message;
        } catch (const Formc::FormcError& error) {
            EXPECT_EQ(error.what(), c.Message);
        }
    }
}

} // namespace
