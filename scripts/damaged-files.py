#!/usr/bin/env python3
# Writes small damaged TIFF and PNG files whose headers claim 32767 x 32767
# pixels, for measuring what reading them costs:
#   python3 scripts/damaged-files.py OUTDIR
#   for f in OUTDIR/*; do /usr/bin/time -f "%e s %M KB" tessivar -q "$f" out.tif; done
import struct, sys, zlib, os
out = sys.argv[1]
os.makedirs(out, exist_ok=True)
W = H = 32767

def lzw_garbage():
    # not a real LZW stream: a few bytes that decode to little
    return bytes([0x80, 0x00, 0x20, 0x00]) + b'\0' * 8

def tiff(name, samples, bits, compression, data, tiled=False, tile=0):
    entries = []
    def e(tag, typ, count, val): entries.append([tag, typ, count, val])
    e(256, 4, 1, W); e(257, 4, 1, H)
    e(258, 3, samples, 0 if samples > 2 else bits)
    e(259, 3, 1, compression)
    e(262, 3, 1, 2 if samples >= 3 else 1)
    if tiled:
        e(322, 4, 1, tile); e(323, 4, 1, tile); e(324, 4, 1, 0); e(325, 4, 1, len(data))
    else:
        e(273, 4, 1, 0); e(278, 4, 1, H); e(279, 4, 1, len(data))
    e(277, 3, 1, samples)
    e(284, 3, 1, 1)
    entries.sort()
    n = len(entries)
    extra_off = 8 + 2 + n * 12 + 4
    bps = struct.pack('<' + 'H' * samples, *([bits] * samples)) if samples > 2 else b''
    data_off = extra_off + len(bps)
    for en in entries:
        if en[0] == 258 and samples > 2: en[3] = extra_off
        if en[0] in (273, 324): en[3] = data_off
    b = b'II*\0' + struct.pack('<I', 8) + struct.pack('<H', n)
    for tag, typ, count, val in entries:
        if typ == 3 and count == 1: b += struct.pack('<HHIHH', tag, typ, count, val, 0)
        else: b += struct.pack('<HHII', tag, typ, count, val)
    b += struct.pack('<I', 0) + bps + data
    open(os.path.join(out, name), 'wb').write(b)

z = zlib.compress(b'\0' * 1000)
tiff('rgb16-deflate.tif', 3, 16, 8, z)
tiff('grey8-deflate.tif', 1, 8, 8, z)
tiff('grey8-packbits.tif', 1, 8, 32773, bytes([0x81, 0]) * 8)
tiff('grey8-lzw.tif', 1, 8, 5, lzw_garbage())
tiff('grey8-tiled.tif', 1, 8, 8, z, tiled=True, tile=32768)
# The first row decodes, the rest of the claimed strip is missing.
tiff('rgb16-deflate-firstrow.tif', 3, 16, 8, zlib.compress(b'\0' * 200000))


def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)

def png(name, depth, colour, interlace):
    header = struct.pack('>IIBBBBB', W, H, depth, colour, 0, 0, interlace)
    data = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) + chunk(b'IDAT', zlib.compress(b'\0' * 1000)) + chunk(b'IEND', b'')
    open(os.path.join(out, name), 'wb').write(data)

png('rgb16.png', 16, 2, 0)
png('grey8-interlaced.png', 8, 0, 1)
