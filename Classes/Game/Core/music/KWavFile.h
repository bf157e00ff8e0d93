// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// One preloaded sound: 16-bit stereo PCM (left sample first, little-endian) with its RIFF/WAVE
// description. Built around decoded frames (Init), loaded from a WAV file (LoadWav) or a WAV
// image in memory (LoadFromWaveBuffer), and saved as a canonical 44-byte-header WAV (Save).
//
// Thread contract: built on one thread; once handed to the mixer it is never written again,
// so the mixing and save threads read it without a lock.

#include <cstdint>
#include <string>

class KWavFile {
public:
    KWavFile();
    virtual ~KWavFile();
    KWavFile(const KWavFile&) = delete;
    KWavFile& operator=(const KWavFile&) = delete;

    // Takes ownership of `frames` (allocated with new int16_t[]) and describes them as 16-bit
    // stereo PCM at `sampleRate`; `sizeBytes` is the data size.
    bool Init(int16_t* frames, int sizeBytes, int sampleRate, const std::string& name);
    bool LoadWav(const std::string& path, const std::string& name);
    // Parses a RIFF/WAVE image; the buffer must outlive this object unless the samples had to
    // be copied (see samplesOwned). Never reads outside [buffer, buffer + size).
    bool LoadFromWaveBuffer(const uint8_t* buffer, int size, const std::string& name);
    bool Save(const std::string& path);

    static bool CreateFileDirs(const std::string& path);
    static bool IsDirExist(const std::string& path);
    static bool CreateDir(const std::string& path);

    int GetSampleRate() const;
    int GetDataSize() const;
    int GetSampleLen() const;   // frames
    const int16_t* GetData() const { return samples_; }
    const std::string& GetName() const { return name_; }

private:
    // The part of a "fmt " chunk the mixer reads; laid out as in the file.
    struct FormatChunk {
        char id[4];
        uint32_t size;
        uint16_t format;
        uint16_t channels;
        uint32_t sampleRate;
        uint32_t byteRate;
        uint16_t blockAlign;
        uint16_t bitsPerSample;
    };
    struct DataHeader {
        char id[4];
        uint32_t size;
    };
    static_assert(sizeof(FormatChunk) == 24 && sizeof(DataHeader) == 8);

    void clear();

    uint8_t* fileBuffer_ = nullptr;
    int fileSize_ = 0;
    // Copies of the chunks in use: the file's may sit at any alignment.
    FormatChunk format_{};
    DataHeader data_{};
    const int16_t* samples_ = nullptr;
    int16_t* ownedSamples_ = nullptr;
    int capacity_ = 0;
    std::string name_;
    bool ownsSamples_ = false;
};
