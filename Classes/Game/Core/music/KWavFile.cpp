// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "Game/Core/music/KWavFile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "Base/CLog.h"
#include "engine/platform/FileUtil.h"

namespace {

// Copies the bytes because a chunk may start at an unaligned address. The result is in host byte
// order, so sizes come out right on a little-endian machine.
uint32_t readU32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

uint32_t fourCC(const char* tag) { return readU32(reinterpret_cast<const uint8_t*>(tag)); }

// Walks the chunks from `offset` to the first one tagged `tag`. Returns its offset, or -1 when
// the walk leaves the buffer first.
int64_t findChunk(const uint8_t* buffer, int64_t size, int64_t offset, const char* tag) {
    // Only the 8-byte chunk header is known to be inside the buffer; the caller must check the
    // payload. The 64-bit offset cannot wrap on a large 32-bit size. A 16-byte "fmt " chunk at 12
    // leads to 12 + 8 + 16 = 36.
    while (offset + 8 <= size) {
        if (std::memcmp(buffer + offset, tag, 4) == 0) return offset;
        offset += 8 + static_cast<int64_t>(readU32(buffer + offset + 4));
    }
    return -1;
}

}  // namespace

KWavFile::KWavFile() = default;

KWavFile::~KWavFile() { clear(); }

// Resets everything except name_. Pointers obtained from GetData are invalid afterwards if the
// object owned the samples.
void KWavFile::clear() {
    delete[] fileBuffer_;
    fileBuffer_ = nullptr;
    fileSize_ = 0;
    if (ownsSamples_) delete[] ownedSamples_;
    ownedSamples_ = nullptr;
    ownsSamples_ = false;
    samples_ = nullptr;
    capacity_ = 0;
    format_ = {};
    data_ = {};
}

int KWavFile::GetSampleRate() const { return static_cast<int>(format_.sampleRate); }
int KWavFile::GetDataSize() const { return static_cast<int>(data_.size); }
int KWavFile::GetSampleLen() const {
    // An object with nothing loaded has blockAlign 0, which must not become a divisor. 192000
    // bytes at 4 bytes per frame give 48000 frames.
    return format_.blockAlign == 0 ? 0 : static_cast<int>(data_.size / format_.blockAlign);
}

bool KWavFile::Init(int16_t* frames, int sizeBytes, int sampleRate, const std::string& name) {
    // Frees the previous samples first, so `frames` must not be a block this object already owns.
    clear();
    std::memcpy(format_.id, "fmt ", 4);
    format_.size = 16;
    format_.format = 1;
    format_.channels = 2;
    format_.sampleRate = static_cast<uint32_t>(sampleRate);
    format_.byteRate = static_cast<uint32_t>(sampleRate) * 4;
    format_.blockAlign = 4;
    format_.bitsPerSample = 16;
    std::memcpy(data_.id, "data", 4);
    data_.size = static_cast<uint32_t>(sizeBytes);
    ownedSamples_ = frames;
    ownsSamples_ = true;
    samples_ = frames;
    capacity_ = sizeBytes;
    name_ = name;
    return true;
}

bool KWavFile::LoadFromWaveBuffer(const uint8_t* buffer, int size, const std::string& name) {
    if (buffer == nullptr || size < 12) {
        CLog::log("fmt error size mismatch total: %d riff: %d", size, 0);
        return false;
    }
    const uint32_t riffId = readU32(buffer);
    const uint32_t riffFormat = readU32(buffer + 8);
    if (riffId != fourCC("RIFF") || riffFormat != fourCC("WAVE")) {
        CLog::log("fmt error: szRiffID: %d want: %d, szRiffFormat: %d, want %d", static_cast<int>(riffId),
                  static_cast<int>(fourCC("RIFF")), static_cast<int>(riffFormat), static_cast<int>(fourCC("WAVE")));
        return false;
    }
    // Widened to 64 bits so that adding the 8 bytes of tag and size cannot wrap. Bytes after the
    // RIFF chunk are accepted, a truncated image is not.
    const int64_t riffSize = readU32(buffer + 4);
    if (size < riffSize + 8) {
        CLog::log("fmt error size mismatch total: %d riff: %d", size, static_cast<int>(riffSize + 8));
        return false;
    }
    const int64_t fmtAt = findChunk(buffer, size, 12, "fmt ");
    if (fmtAt < 0) return false;
    const int64_t fmtSize = readU32(buffer + fmtAt + 4);
    const int64_t dataAt = findChunk(buffer, size, fmtAt + 8 + fmtSize, "data");
    if (dataAt < 0) return false;
    const int64_t dataSize = readU32(buffer + dataAt + 4);
    // "data" must close the file: the RIFF size covers exactly the chunks up to it. Together
    // with the size check above this also keeps every chunk in use inside the buffer.
    if (riffSize != dataAt + dataSize) return false;
    // The 24-byte copy below needs all 16 payload bytes; a longer chunk is accepted and its extra
    // bytes are ignored.
    if (fmtSize < 16) return false;

    FormatChunk format;
    std::memcpy(&format, buffer + fmtAt, sizeof format);
    // The mixer reads every sound as 16-bit stereo PCM; anything else would play as noise.
    if (format.format != 1 || format.channels != 2 || format.bitsPerSample != 16 || format.blockAlign != 4) {
        CLog::log("fmt error: not 16-bit stereo pcm: format %d channels %d bits %d", format.format, format.channels,
                  format.bitsPerSample);
        return false;
    }

    // Every check has passed by now, so a rejected image leaves the earlier sound untouched.
    clear();
    format_ = format;
    std::memcpy(&data_, buffer + dataAt, sizeof data_);
    const uint8_t* frames = buffer + dataAt + 8;
    if (reinterpret_cast<uintptr_t>(frames) % alignof(int16_t) != 0) {
        // Odd chunk sizes can leave the frames misaligned; the mixer reads them as samples.
        ownedSamples_ = new int16_t[dataSize / 2 + 1];
        std::memcpy(ownedSamples_, frames, static_cast<size_t>(dataSize));
        ownsSamples_ = true;
        capacity_ = static_cast<int>(dataSize);
        samples_ = ownedSamples_;
    } else {
        samples_ = reinterpret_cast<const int16_t*>(frames);
    }
    name_ = name;
    return true;
}

bool KWavFile::LoadWav(const std::string& path, const std::string& name) {
    // A pipe, a device or a runaway file at a cache name is no cache of ours.
    std::string bytes;
    std::string error;
    if (eng::readRegularFile(path, eng::kNoteCacheFileLimit, bytes, &error) != eng::FileReadStatus::Ok) {
        if (!error.empty()) CLog::log("load wave failed: %s", error.c_str());
        return false;
    }
    if (bytes.empty()) return false;
    const int size = static_cast<int>(bytes.size());
    auto* buffer = new uint8_t[static_cast<size_t>(size) + 1]();
    std::memcpy(buffer, bytes.data(), bytes.size());
    if (!LoadFromWaveBuffer(buffer, size, name)) {
        delete[] buffer;
        return false;
    }
    fileBuffer_ = buffer;   // the samples may point into it
    fileSize_ = size;
    return true;
}

bool KWavFile::Save(const std::string& path) {
    if (!CreateFileDirs(path)) {
        CLog::log("create dir failed: %d", errno);
        return false;
    }
    uint8_t header[12];
    std::memcpy(header, "RIFF", 4);
    const uint32_t riffSize = data_.size + 36;
    std::memcpy(header + 4, &riffSize, 4);
    std::memcpy(header + 8, "WAVE", 4);
    FormatChunk format = format_;
    format.size = 16;
    std::string bytes;
    bytes.reserve(sizeof header + sizeof format + sizeof data_ + data_.size);
    bytes.append(reinterpret_cast<const char*>(header), sizeof header);
    bytes.append(reinterpret_cast<const char*>(&format), sizeof format);
    bytes.append(reinterpret_cast<const char*>(&data_), sizeof data_);
    if (data_.size > 0) bytes.append(reinterpret_cast<const char*>(samples_), data_.size);
    // Written beside the old file and renamed over it: a link planted at the name is replaced,
    // never written through, and a kill leaves the old note or the new one, never half of one.
    std::string error;
    eng::DurableWriteStep failed;
    if (!eng::writeFileDurably(path, bytes.data(), bytes.size(), error, 0644, &failed) &&
        failed != eng::DurableWriteStep::DirectorySync) {
        CLog::log("open file failed: %s", error.c_str());
        return false;
    }
    CLog::log("save wave success");
    return true;
}

bool KWavFile::IsDirExist(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Makes one level only, and returns false if the directory already exists.
bool KWavFile::CreateDir(const std::string& path) { return mkdir(path.c_str(), 0777) == 0; }

bool KWavFile::CreateFileDirs(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return false;
    const std::string dir = path.substr(0, slash);
    if (dir.empty()) return true;   // the root
    // Find the deepest existing ancestor, then make every level below it, top down.
    std::string existing = dir;
    while (!IsDirExist(existing)) {
        const size_t up = existing.rfind('/');
        if (up == std::string::npos) return false;
        if (up == 0) {
            existing = "/";
            break;
        }
        existing.resize(up);
    }
    // Starts just past the slash after the existing part. For "/a/b/c.wav" with only "/a" present,
    // this is 3 and the loop makes "/a/b"; if "/a/b" exists, it is 5 and the loop is skipped.
    size_t from = existing == "/" ? 1 : existing.size() + 1;
    while (from <= dir.size()) {
        size_t next = dir.find('/', from);
        if (next == std::string::npos) next = dir.size();
        const std::string level = dir.substr(0, next);
        // The existence test also lets doubled slashes through: in "/a//b" the level "/a/" is
        // already there once "/a" has been made.
        if (!IsDirExist(level) && !CreateDir(level)) return false;
        from = next + 1;
    }
    return true;
}
