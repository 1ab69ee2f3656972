#!/usr/bin/env python3
"""Data for the start-up benchmark: N tagged MP3 files, an extended M3U that
lists them, and a Playlist.kvl of K entries naming them (tags already read).

usage: make-bench-data.py <folder> [mp3-count] [kvl-entries]
"""
import os
import struct
import subprocess
import sys


def id3v23(frames):
    body = b""
    for fid, text in frames:
        data = b"\x00" + text.encode("latin-1")
        body += fid.encode() + struct.pack(">I", len(data)) + b"\x00\x00" + data
    body += b"\x00" * 512  # padding, as taggers leave it
    size = len(body)
    syncsafe = bytes([(size >> 21) & 0x7F, (size >> 14) & 0x7F, (size >> 7) & 0x7F, size & 0x7F])
    return b"ID3\x03\x00\x00" + syncsafe + body


def short_text(text, capacity):
    raw = text.encode("utf-8")[:capacity]
    return bytes([len(raw)]) + raw + b"\x00" * (capacity - len(raw))


def kvl_record(artist, title, album, name, length, size):
    rec = (short_text(artist, 80) + short_text(title, 80) + short_text(album, 80) +
           short_text("Rock", 40) + short_text("2024", 8) + short_text("1", 8) +
           short_text(name, 255) + short_text(".mp3", 4) + b"\x00" +
           struct.pack("<iii", length, size, 0x5A8C6B21) + bytes([0, 1, 0, 0]))
    assert len(rec) == 580
    return rec


def main():
    folder = os.path.abspath(sys.argv[1])
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 10000
    entries = int(sys.argv[3]) if len(sys.argv) > 3 else 100000
    music = os.path.join(folder, "music")
    os.makedirs(music, exist_ok=True)
    source = os.path.join(folder, "source.mp3")
    if not os.path.exists(source):
        subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=duration=2",
                        "-c:a", "libmp3lame", "-b:a", "64k", "-id3v2_version", "0", source],
                       check=True)
    audio = open(source, "rb").read()
    names = []
    for i in range(count):
        artist, title = "Artist %d" % (i % 97), "Song %d" % i
        name = os.path.join(music, "%s - %s.mp3" % (artist, title))
        names.append((artist, title, name))
        if not os.path.exists(name):
            with open(name, "wb") as f:
                f.write(id3v23([("TIT2", title), ("TPE1", artist), ("TALB", "Album %d" % (i % 13))]))
                f.write(audio)
    with open(os.path.join(folder, "list.m3u"), "w", newline="\r\n") as m3u:
        m3u.write("#EXTM3U\n")
        for artist, title, name in names:
            m3u.write("#EXTINF:2,%s - %s\n%s\n" % (artist, title, name))
    size = len(audio)
    with open(os.path.join(folder, "Playlist.kvl"), "wb") as kvl:
        kvl.write(b"\x04kvl1")
        for i in range(entries):
            artist, title, name = names[i % count]
            kvl.write(kvl_record(artist, title, "Album %d" % (i % 13), name, 2, size))


if __name__ == "__main__":
    main()
