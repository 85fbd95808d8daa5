/*
 * Exercises the in-memory stream from SHCreateMemStream and the in-memory storage from
 * StgCreateDocfile. A stream holds a byte buffer and a position; clones and reopened streams share
 * the buffer but each keeps its own position. A storage maps names, ignoring case, to such
 * buffers. Each fixture checks in TearDown that its object's count drops to 0, so every test must
 * release whatever it takes.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "comlite/comlite.h"
#include "comlite/interfaces.hpp"

namespace {

// Reads in 7-byte chunks from the current position until a short read. Data whose length is a
// multiple of 7 therefore ends with a read of 0.
std::string readAll(IStream* stream) {
    std::string text;
    char chunk[7];
    ULONG got = 0;
    do {
        stream->Read(chunk, sizeof chunk, &got);
        text.append(chunk, got);
    } while (got == sizeof chunk);
    return text;
}

// Uses ASSERT_*, which needs a void function; a write must report every byte as written.
void write(IStream* stream, const std::string& text) {
    ULONG written = 0;
    ASSERT_EQ(stream->Write(text.data(), static_cast<ULONG>(text.size()), &written), S_OK);
    ASSERT_EQ(written, text.size());
}

ULONGLONG position(IStream* stream) {
    ULONGLONG at = 0;
    stream->Seek(0, STREAM_SEEK_CUR, &at);
    return at;
}

class MemStream : public ::testing::Test {
  protected:
    void SetUp() override { stream = SHCreateMemStream(nullptr, 0); }
    void TearDown() override { EXPECT_EQ(stream->Release(), 0u); }
    IStream* stream = nullptr;
};

TEST_F(MemStream, ReadWriteAndShortRead) {
    write(stream, "hello world");
    ASSERT_EQ(stream->Seek(0, STREAM_SEEK_SET, nullptr), S_OK);
    char buffer[32] = {};
    ULONG got = 0;
    EXPECT_EQ(stream->Read(buffer, 5, &got), S_OK);
    EXPECT_EQ(std::string(buffer, got), "hello");
    // Asking for more than remains returns what is left with S_FALSE, and the count pointer may be
    // null.
    EXPECT_EQ(stream->Read(buffer, sizeof buffer, &got), S_FALSE);
    EXPECT_EQ(std::string(buffer, got), " world");
    EXPECT_EQ(stream->Read(buffer, 1, nullptr), S_FALSE);
}

TEST_F(MemStream, SeekRulesAndZeroFilledGap) {
    write(stream, "abcdefgh");
    ULONGLONG at = 0;
    // 8 bytes less 3 from the end gives 5, and -6 from there would be -1. Every refused seek
    // leaves the position at 5.
    EXPECT_EQ(stream->Seek(-3, STREAM_SEEK_END, &at), S_OK);
    EXPECT_EQ(at, 5u);
    EXPECT_EQ(stream->Seek(-6, STREAM_SEEK_CUR, &at), STG_E_INVALIDFUNCTION);
    EXPECT_EQ(stream->Seek(-1, STREAM_SEEK_SET, &at), STG_E_INVALIDFUNCTION);
    EXPECT_EQ(stream->Seek(0, 7, &at), STG_E_INVALIDFUNCTION);
    EXPECT_EQ(position(stream), 5u);

    // Writing past the end fills the gap with zeros.
    ASSERT_EQ(stream->Seek(10, STREAM_SEEK_SET, nullptr), S_OK);
    write(stream, "Z");
    stream->Seek(0, STREAM_SEEK_SET, nullptr);
    // Bytes 8 and 9 are the zero gap before Z at offset 10, 11 bytes in all.
    EXPECT_EQ(readAll(stream), std::string("abcdefgh\0\0Z", 11));
}

TEST_F(MemStream, HugePositionsAreRefusedWithoutAllocating) {
    // Seeking alone does not grow the buffer. Any move past INT64_MAX, a write there, or a size of
    // 2^40 fails instead, and the written count is reset to 0.
    ASSERT_EQ(stream->Seek(INT64_MAX, STREAM_SEEK_SET, nullptr), S_OK);
    EXPECT_EQ(stream->Seek(1, STREAM_SEEK_CUR, nullptr), STG_E_INVALIDFUNCTION);
    ULONG written = 1;
    EXPECT_EQ(stream->Write("x", 1, &written), STG_E_MEDIUMFULL);
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(stream->SetSize(ULONGLONG{1} << 40), STG_E_MEDIUMFULL);
}

TEST_F(MemStream, SetSizeTruncatesAndExtends) {
    write(stream, "abcdef");
    // Shrinking drops bytes, and growing again fills with zeros, not with the dropped "def".
    ASSERT_EQ(stream->SetSize(3), S_OK);
    stream->Seek(0, STREAM_SEEK_SET, nullptr);
    EXPECT_EQ(readAll(stream), "abc");
    ASSERT_EQ(stream->SetSize(5), S_OK);
    stream->Seek(0, STREAM_SEEK_SET, nullptr);
    EXPECT_EQ(readAll(stream), std::string("abc\0\0", 5));
}

TEST_F(MemStream, InterfacesAndFixedAnswers) {
    void* object = nullptr;
    for (const IID* iid : {&IID_IUnknown, &IID_ISequentialStream, &IID_IStream}) {
        // Each supported interface returns the same pointer with one added reference, which the
        // next line gives back.
        ASSERT_EQ(stream->QueryInterface(*iid, &object), S_OK);
        EXPECT_EQ(object, static_cast<void*>(stream));
        EXPECT_EQ(stream->Release(), 1u);
    }
    object = stream;
    // A refused query also nulls the output pointer.
    EXPECT_EQ(stream->QueryInterface(IID_IStorage, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(stream->Commit(STGC_DEFAULT), S_OK);
    EXPECT_EQ(stream->Revert(), S_OK);
    EXPECT_EQ(stream->LockRegion(0, 1, 0), STG_E_INVALIDFUNCTION);
    EXPECT_EQ(stream->UnlockRegion(0, 1, 0), STG_E_INVALIDFUNCTION);
    EXPECT_EQ(stream->Stat(nullptr, 0), E_NOTIMPL);
}

TEST_F(MemStream, CloneSharesDataWithItsOwnPosition) {
    write(stream, "abc");
    IStream* clone = nullptr;
    ASSERT_EQ(stream->Clone(&clone), S_OK);
    // A clone starts at the source's position and then moves on its own, while writes through
    // either one show in both.
    EXPECT_EQ(position(clone), 3u);
    write(stream, "def");
    clone->Seek(0, STREAM_SEEK_SET, nullptr);
    EXPECT_EQ(readAll(clone), "abcdef");
    EXPECT_EQ(position(stream), 6u);
    EXPECT_EQ(clone->Release(), 0u);
}

TEST_F(MemStream, CopyToAnotherStreamAndOntoItsOwnData) {
    write(stream, "0123456789");
    stream->Seek(2, STREAM_SEEK_SET, nullptr);
    IStream* target = SHCreateMemStream(nullptr, 0);
    ULONGLONG read = 0;
    ULONGLONG written = 0;
    // Copying 5 bytes from offset 2 gives "23456" and advances the source to 7.
    ASSERT_EQ(stream->CopyTo(target, 5, &read, &written), S_OK);
    EXPECT_EQ(read, 5u);
    EXPECT_EQ(written, 5u);
    EXPECT_EQ(position(stream), 7u);
    target->Seek(0, STREAM_SEEK_SET, nullptr);
    EXPECT_EQ(readAll(target), "23456");
    EXPECT_EQ(target->Release(), 0u);

    // A clone at the end appends the stream to itself.
    IStream* self = nullptr;
    ASSERT_EQ(stream->Clone(&self), S_OK);
    self->Seek(0, STREAM_SEEK_END, nullptr);
    stream->Seek(0, STREAM_SEEK_SET, nullptr);
    // Although 100 bytes are asked for and the target grows while it is written, only the 10 bytes
    // are read, so the data appears exactly twice.
    ASSERT_EQ(stream->CopyTo(self, 100, &read, &written), S_OK);
    EXPECT_EQ(read, 10u);
    stream->Seek(0, STREAM_SEEK_SET, nullptr);
    EXPECT_EQ(readAll(stream), "01234567890123456789");
    self->Release();
}

TEST(MemStreamCreation, StartsWithInitialBytes) {
    const BYTE initial[] = {'q', 'r', 's'};
    // The new stream holds the initial bytes, starts at position 0 and has a count of 1.
    IStream* stream = SHCreateMemStream(initial, sizeof initial);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(readAll(stream), "qrs");
    EXPECT_EQ(stream->AddRef(), 2u);
    EXPECT_EQ(stream->Release(), 1u);
    EXPECT_EQ(stream->Release(), 0u);
}

class MemStorage : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(StgCreateDocfile(nullptr, STGM_READWRITE, 0, &storage), S_OK);
    }
    void TearDown() override { EXPECT_EQ(storage->Release(), 0u); }
    IStorage* storage = nullptr;
};

TEST_F(MemStorage, ContentsRoundTripWithNamesIgnoringCase) {
    IStream* created = nullptr;
    // Names match ignoring case, and every opening starts at position 0.
    ASSERT_EQ(storage->CreateStream(u"Contents", STGM_CREATE | STGM_READWRITE, 0, 0, &created),
              S_OK);
    write(created, "saved state");
    created->Release();

    IStream* opened = nullptr;
    ASSERT_EQ(storage->OpenStream(u"CONTENTS", nullptr, STGM_READ, 0, &opened), S_OK);
    EXPECT_EQ(position(opened), 0u);
    EXPECT_EQ(readAll(opened), "saved state");
    // A second opening shares the data and has its own position.
    IStream* second = nullptr;
    ASSERT_EQ(storage->OpenStream(u"contents", nullptr, STGM_READ, 0, &second), S_OK);
    // The second opening writes at its own position 0, overwriting the first five bytes seen
    // through the first opening.
    write(second, "SAVED");
    opened->Seek(0, STREAM_SEEK_SET, nullptr);
    EXPECT_EQ(readAll(opened), "SAVED state");
    second->Release();
    opened->Release();
}

TEST_F(MemStorage, CreateReplaceOpenAndDestroy) {
    IStream* stream = nullptr;
    ASSERT_EQ(storage->CreateStream(u"Data", STGM_READWRITE, 0, 0, &stream), S_OK);
    write(stream, "old");
    stream->Release();

    stream = reinterpret_cast<IStream*>(1);
    // Without STGM_CREATE an existing name, in any case, is refused and the output is nulled. With
    // STGM_CREATE the stream is replaced by an empty one.
    EXPECT_EQ(storage->CreateStream(u"data", STGM_READWRITE, 0, 0, &stream),
              STG_E_FILEALREADYEXISTS);
    EXPECT_EQ(stream, nullptr);
    ASSERT_EQ(storage->CreateStream(u"data", STGM_CREATE | STGM_READWRITE, 0, 0, &stream), S_OK);
    stream->Release();
    ASSERT_EQ(storage->OpenStream(u"Data", nullptr, STGM_READ, 0, &stream), S_OK);
    EXPECT_EQ(readAll(stream), "");
    stream->Release();

    // Destroying ignores case; a second destroy and a later open find nothing.
    EXPECT_EQ(storage->DestroyElement(u"DATA"), S_OK);
    EXPECT_EQ(storage->DestroyElement(u"Data"), STG_E_FILENOTFOUND);
    stream = reinterpret_cast<IStream*>(1);
    EXPECT_EQ(storage->OpenStream(u"Data", nullptr, STGM_READ, 0, &stream), STG_E_FILENOTFOUND);
    EXPECT_EQ(stream, nullptr);
}

TEST_F(MemStorage, OtherMethods) {
    EXPECT_EQ(storage->Commit(STGC_DEFAULT), S_OK);
    EXPECT_EQ(storage->EnumElements(0, nullptr, 0, nullptr), E_NOTIMPL);
    IStorage* child = reinterpret_cast<IStorage*>(1);
    // Child storages are not supported, and the output pointer is still nulled.
    EXPECT_EQ(storage->CreateStorage(u"Sub", STGM_CREATE, 0, 0, &child), E_NOTIMPL);
    EXPECT_EQ(child, nullptr);
    void* object = nullptr;
    ASSERT_EQ(storage->QueryInterface(IID_IStorage, &object), S_OK);
    EXPECT_EQ(storage->Release(), 1u);
    EXPECT_EQ(storage->QueryInterface(IID_IStream, &object), E_NOINTERFACE);
}

TEST(StorageLifetime, StreamOutlivesTheStorage) {
    IStorage* storage = nullptr;
    ASSERT_EQ(StgCreateDocfile(nullptr, STGM_CREATE, 0, &storage), S_OK);
    IStream* stream = nullptr;
    ASSERT_EQ(storage->CreateStream(u"Contents", STGM_CREATE, 0, 0, &stream), S_OK);
    // The storage's count reaches 0 while the stream it created keeps working on its data.
    EXPECT_EQ(storage->Release(), 0u);
    write(stream, "still here");
    stream->Seek(0, STREAM_SEEK_SET, nullptr);
    EXPECT_EQ(readAll(stream), "still here");
    EXPECT_EQ(stream->Release(), 0u);
}

TEST(StorageCreation, OnlyStoragesInMemory) {
    IStorage* storage = reinterpret_cast<IStorage*>(1);
    // Only a null file name, meaning a storage in memory, is accepted.
    EXPECT_EQ(StgCreateDocfile(u"file.stg", STGM_CREATE, 0, &storage), STG_E_INVALIDFUNCTION);
    EXPECT_EQ(storage, nullptr);
}

}  // namespace
