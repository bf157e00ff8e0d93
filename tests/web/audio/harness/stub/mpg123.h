// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// The harness runs the mixer on notes it writes into the decoded-note cache itself, so it needs
// no MP3 decoder: these declarations stand in for the decoder library's, and every call fails
// (HarnessStubs.cpp).
#include <cstddef>

typedef struct mpg123_handle_struct mpg123_handle;
enum { MPG123_OK = 0, MPG123_NEW_FORMAT = -11, MPG123_ADD_FLAGS = 2, MPG123_QUIET = 0x20, MPG123_MONO = 1,
       MPG123_STEREO = 2, MPG123_ENC_SIGNED_16 = 0xd0 };
int mpg123_init(void);
mpg123_handle* mpg123_new(const char* decoder, int* error);
void mpg123_delete(mpg123_handle* handle);
int mpg123_param(mpg123_handle* handle, int type, long value, double fvalue);
int mpg123_format_none(mpg123_handle* handle);
void mpg123_rates(const long** list, size_t* count);
int mpg123_format(mpg123_handle* handle, long rate, int channels, int encodings);
int mpg123_open_feed(mpg123_handle* handle);
int mpg123_feed(mpg123_handle* handle, const unsigned char* data, size_t size);
int mpg123_read(mpg123_handle* handle, unsigned char* out, size_t size, size_t* done);
int mpg123_getformat(mpg123_handle* handle, long* rate, int* channels, int* encoding);
