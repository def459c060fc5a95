#!/usr/bin/env python3
"""Writes the fuzz targets' starting inputs into corpus/<target>/: small, valid examples of
each format (the fuzzer mutates from there). Run once; the files are kept in the repository."""
import os
import plistlib
import sqlite3
import struct
import tempfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def put(target, name, data):
    folder = os.path.join(HERE, 'corpus', target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), 'wb') as f:
        f.write(data)


# --- property lists
sample = {'Device Name': "Ana's iPhone", 'Count': 3, 'Ratio': 2.5, 'Yes': True,
          'Blob': b'\x00\x01\x02', 'List': [1, 'two', []], 'Nested': {'inner': {}},
          'Negative': -42}
put('plist', 'dict.xml', plistlib.dumps(sample, fmt=plistlib.FMT_XML))
put('plist', 'dict.bplist', plistlib.dumps(sample, fmt=plistlib.FMT_BINARY))
put('plist', 'archive.bplist', plistlib.dumps(
    {'$archiver': 'NSKeyedArchiver', '$top': {'root': plistlib.UID(1)},
     '$objects': ['$null', {'NS.keys': [plistlib.UID(2)], 'NS.objects': [plistlib.UID(3)]},
                  'key', 'value'], '$version': 100000}, fmt=plistlib.FMT_BINARY))
put('plist', 'cfuid.xml', b'<?xml version="1.0"?><plist version="1.0"><dict><key>r</key>'
    b'<dict><key>CF$UID</key><integer>4</integer></dict><!-- note --><key>s</key>'
    b'<string><![CDATA[a<b]]></string></dict></plist>')


# --- keybag: tag, big-endian length, value
def tlv(tag, value):
    return tag + struct.pack('>I', len(value)) + value


keybag = (tlv(b'VERS', struct.pack('>I', 3)) + tlv(b'TYPE', struct.pack('>I', 1)) +
          tlv(b'UUID', b'U' * 16) + tlv(b'HMCK', b'H' * 40) + tlv(b'WRAP', struct.pack('>I', 1)) +
          tlv(b'SALT', b'S' * 20) + tlv(b'ITER', struct.pack('>I', 1000)) +
          tlv(b'DPWT', struct.pack('>I', 1)) + tlv(b'DPIC', struct.pack('>I', 1000)) +
          tlv(b'DPSL', b'D' * 20))
for clas in (1, 2, 3):
    keybag += (tlv(b'UUID', bytes([clas]) * 16) + tlv(b'CLAS', struct.pack('>I', clas)) +
               tlv(b'WRAP', struct.pack('>I', 3)) + tlv(b'KTYP', struct.pack('>I', 0)) +
               tlv(b'WPKY', bytes([0x40 + clas]) * 40))
put('keybag', 'three-classes', keybag)

# --- file record: a keyed archive of the file's attributes and its 44-byte key
key44 = struct.pack('<I', 3) + b'k' * 40
for name, inline in (('key-in-nsdata', False), ('key-inline', True)):
    objects = ['$null', {'$class': plistlib.UID(3), 'ProtectionClass': 3, 'Size': 1234,
                         'LastModified': 1700000000, 'Birth': 1600000000,
                         'EncryptionKey': plistlib.UID(2), 'RelativePath': 'Media/a.jpg'}]
    objects.append(key44 if inline else {'NS.data': key44, '$class': plistlib.UID(4)})
    objects.append({'$classname': 'MBFile', '$classes': ['MBFile', 'NSObject']})
    objects.append({'$classname': 'NSMutableData', '$classes': ['NSMutableData', 'NSObject']})
    put('filerecord', name, plistlib.dumps(
        {'$archiver': 'NSKeyedArchiver', '$version': 100000, '$top': {'root': plistlib.UID(1)},
         '$objects': objects}, fmt=plistlib.FMT_BINARY))

# --- deleted text: databases with deleted rows, one with its log after a 0xFF byte
with tempfile.TemporaryDirectory() as tmp:
    path = os.path.join(tmp, 'notes.db')
    db = sqlite3.connect(path)
    db.executescript('PRAGMA secure_delete=OFF; PRAGMA page_size=512;'
                     'CREATE TABLE notes(id INTEGER PRIMARY KEY, body TEXT);')
    for i in range(1, 200):
        db.execute('INSERT INTO notes VALUES(?, ?)', (i * 97, 'note number %d was here' % i))
    db.commit()
    db.execute('DELETE FROM notes WHERE id % 3 != 0')
    db.commit()
    db.close()
    put('deletedtext', 'freeblocks.db', open(path, 'rb').read())

    path = os.path.join(tmp, 'live.db')
    db = sqlite3.connect(path)
    db.executescript('PRAGMA page_size=512; PRAGMA journal_mode=WAL;'
                     'PRAGMA wal_autocheckpoint=0; CREATE TABLE t(body TEXT);')
    db.execute("INSERT INTO t VALUES('only in the log, for now')")
    db.commit()
    main = open(path, 'rb').read()
    wal = open(path + '-wal', 'rb').read()
    db.close()
    put('deletedtext', 'with-log.db', main + b'\xff' + wal)


# --- images: a JPEG and a PNG carrying Exif (camera, exposure, comment, GPS) and XMP
def ifd(entries, base, endian='<'):
    """entries: (tag, type, count, payload bytes); values over 4 bytes go after the IFD."""
    out = struct.pack(endian + 'H', len(entries))
    extra = b''
    extra_at = base + 2 + 12 * len(entries) + 4
    for tag, typ, count, payload in entries:
        if len(payload) <= 4:
            out += struct.pack(endian + 'HHI', tag, typ, count) + payload.ljust(4, b'\0')
        else:
            out += struct.pack(endian + 'HHII', tag, typ, count, extra_at + len(extra))
            extra += payload + (b'\0' if len(payload) % 2 else b'')
    return out + struct.pack(endian + 'I', 0) + extra


def rational(*pairs):
    return b''.join(struct.pack('<II', a, b) for a, b in pairs)


def exif_tiff():
    make = b'OLYMPUS IMAGING CORP.  \0'
    model = b'E-M1    \0'
    comment = b'ASCII\0\0\0A walk by the river'
    ifd0_at = 8
    # Sizes are computed in two passes: lay out with placeholder offsets first.
    def build(exif_at, gps_at):
        return ifd([(0x010F, 2, len(make), make), (0x0110, 2, len(model), model),
                    (0x0112, 3, 1, struct.pack('<H', 6)),
                    (0x8769, 4, 1, struct.pack('<I', exif_at)),
                    (0x8825, 4, 1, struct.pack('<I', gps_at))], ifd0_at)
    first = build(0, 0)
    exif_at = ifd0_at + len(first)
    exif = ifd([(0x829A, 5, 1, rational((1, 250))), (0x829D, 5, 1, rational((18, 10))),
                (0x8827, 3, 1, struct.pack('<H', 200)), (0x9000, 7, 4, b'0230'),
                (0x9003, 2, 20, b'2024:05:06 07:08:09\0'), (0x9286, 7, len(comment), comment),
                (0x920A, 5, 1, rational((314159, 100000)))], exif_at)
    gps_at = exif_at + len(exif)
    gps = ifd([(0x0000, 1, 4, b'\2\3\0\0'), (0x0001, 2, 2, b'N\0'),
               (0x0002, 5, 3, rational((48, 1), (51, 1), (2988, 100))), (0x0003, 2, 2, b'E\0'),
               (0x0004, 5, 3, rational((2, 1), (17, 1), (4020, 100)))], gps_at)
    return b'II*\0' + struct.pack('<I', ifd0_at) + build(exif_at, gps_at) + exif + gps


xmp = (b'<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF '
       b'xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#"><rdf:Description rdf:about="" '
       b'xmlns:xmp="http://ns.adobe.com/xap/1.0/" xmp:Rating="4" '
       b'xmp:CreatorTool="Editor"/></rdf:RDF></x:xmpmeta>')
tiff = exif_tiff()
app1 = b'Exif\0\0' + tiff
xmp_app1 = b'http://ns.adobe.com/xap/1.0/\0' + xmp
sof0 = b'\x08' + struct.pack('>HH', 3, 4) + b'\x01\x01\x11\x00'
jpeg = (b'\xff\xd8' + b'\xff\xe1' + struct.pack('>H', len(app1) + 2) + app1 +
        b'\xff\xe1' + struct.pack('>H', len(xmp_app1) + 2) + xmp_app1 +
        b'\xff\xc0' + struct.pack('>H', len(sof0) + 2) + sof0 + b'\xff\xd9')
put('imagemeta', 'camera.jpg', jpeg)


def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))


png = (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', 2, 2, 8, 2, 0, 0, 0)) +
       chunk(b'eXIf', tiff) +
       chunk(b'iTXt', b'XML:com.adobe.xmp\0\0\0\0\0' + xmp) +
       chunk(b'IDAT', zlib.compress(b'\0' + b'\0' * 6 + b'\0' + b'\0' * 6)) + chunk(b'IEND', b''))
put('imagemeta', 'camera.png', png)
put('imagemeta', 'truncated.png', png[:len(png) - 20])
put('imagemeta', 'tiff.tif', tiff)

# --- line reader: the first byte picks the chunk sizes
put('linereader', 'mixed', b'\x07one\ntwo\r\nthree\rfour\n\n\xc3\xa9t\xc3\xa9 \xe2\x82')
put('linereader', 'long-line', b'\x02' + b'x' * 300 + b'\n' + b'y' * 40)

# --- du output
for name, text in (('plain', b'12\n'), ('tab-path', b'8\t/Users/ana/it\'s here\n'),
                   ('blanks', b' \t8 \n\n'), ('negative', b'-5'), ('huge', b'99999999999999999999'),
                   ('plus', b'+3')):
    put('diskusage', name, text)

# --- contacts and events: fields cut at 0xFF
fields = ['Ana', 'Lima', 'Acme, Inc; Ltd', '+1 555 0100;+1 555 0199', 'ana@example.com;a@b.c',
          'Lunch\r\nwith Bo', '2024-05-06 12:00:00', '2024-05-06 13:30:00']
put('contacts', 'ordinary', b'\xff'.join(f.encode() for f in fields))
fields = ['A\nB', 'C\rD', 'E\u2028F', 'G\\;H', 'I\u0085J', 'BEGIN:VEVENT\r\nX', 'not a date', '']
put('contacts', 'line-breaks', b'\xff'.join(f.encode() for f in fields))

# --- archived message bodies: typed streams (short, 0x81 and 0x82 lengths), keyed archives
head = (b'\x04\x0bstreamtyped\x81\xe8\x03\x84\x01@\x84\x84\x84\x12NSAttributedString\x00'
        b'\x84\x84\x08NSObject\x00\x85\x92\x84\x84\x84\x08NSString\x01\x94\x84\x01')
put('messagebody', 'typedstream-short', head + b'+\x05hello\x86\x84\x02\x01\x05\x92')
put('messagebody', 'typedstream-81', head + b'+\x81\x2c\x01' + b'a' * 300 + b'\x86')
put('messagebody', 'typedstream-82', head + b'+\x82\x00\x00\x01\x00' + b'b' * 65536)
uid = plistlib.UID
put('messagebody', 'keyed-attributed', plistlib.dumps(
    {'$archiver': 'NSKeyedArchiver', '$version': 100000, '$top': {'root': uid(1)},
     '$objects': ['$null', {'NSString': uid(2), '$class': uid(3)}, 'from archive',
                  {'$classname': 'NSAttributedString',
                   '$classes': ['NSAttributedString', 'NSObject']}]},
    fmt=plistlib.FMT_BINARY))
put('messagebody', 'keyed-cycle', plistlib.dumps(
    {'$archiver': 'NSKeyedArchiver', '$top': {'root': uid(1)},
     '$objects': ['$null', {'NSString': uid(1), '$class': uid(1)}]}, fmt=plistlib.FMT_BINARY))
put('messagebody', 'runs', b'\x01first\x02later\x03\xc3\xa9t\xc3\xa9\x00')
