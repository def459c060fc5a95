#!/usr/bin/env python3
"""Writes the fuzz targets' starting inputs into corpus/<target>/: small, valid examples of
each format (the fuzzer mutates from there). Run once; the files are kept in the repository.
With target names as arguments only those targets' seeds are written."""
import datetime
import os
import sys
import plistlib
import sqlite3
import struct
import tempfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def put(target, name, data):
    if len(sys.argv) > 1 and target not in sys.argv[1:]:
        return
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

# --- the keys a list row reads of a backup's Info.plist, parsed whole or as the file streams
info = {'Device Name': "Ana's iPhone", 'Display Name': 'Ana', 'IsEncrypted': True,
        'Last Backup Date': datetime.datetime(2025, 12, 1, 12, 0),
        'Applications': {'com.example.app': {'Path': 'App.app', 'Size': 4096}}}
put('plistkeys', 'info.xml', plistlib.dumps(info, fmt=plistlib.FMT_XML))
put('plistkeys', 'info.bplist', plistlib.dumps(info, fmt=plistlib.FMT_BINARY))
put('plistkeys', 'nested-before-name.xml',
    b'<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0">\n<dict>\n<key>Junk</key>' +
    b'<array>' * 8 + b'<dict><key>Device Name</key><string>inner</string></dict>' +
    b'</array>' * 8 + b'\n<key>Device Name</key><string>after</string>\n'
    b'<key>IsEncrypted</key><false/>\n</dict>\n</plist>\n')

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

    # UTF-16 text, a guid beside each message, long ones on overflow pages
    path = os.path.join(tmp, 'utf16.db')
    db = sqlite3.connect(path)
    db.executescript("PRAGMA secure_delete=OFF; PRAGMA page_size=512; PRAGMA encoding='UTF-16le';"
                     'CREATE TABLE m(id INTEGER PRIMARY KEY, guid TEXT, text TEXT, d INTEGER);')
    for i in range(1, 60):
        body = ('long note %d ' % i) * (40 if i % 4 == 0 else 1) + 'привет'
        db.execute('INSERT INTO m VALUES(?, ?, ?, ?)', (i, '%08X-GUID' % (i * 7919), body, 7 * i))
    db.commit()
    db.execute('DELETE FROM m WHERE id % 3 != 0')
    db.commit()
    db.close()
    put('deletedtext', 'utf16.db', open(path, 'rb').read())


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


def exif_tiff(comment=b'ASCII\0\0\0A walk by the river', gps_time=()):
    make = b'OLYMPUS IMAGING CORP.  \0'
    model = b'E-M1    \0'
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
               (0x0004, 5, 3, rational((2, 1), (17, 1), (4020, 100)))] +
              ([(0x0007, 5, 3, rational(*gps_time))] if gps_time else []), gps_at)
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

# A comment of binary bytes in no named character set, and a GPS time of day.
odd_app1 = b'Exif\0\0' + exif_tiff(b'\0' * 8 + b'\x01\x02\xfe\0\x10\x7f',
                                       ((13, 1), (3, 1), (4279, 100)))
put('imagemeta', 'comment-gps.jpg',
    b'\xff\xd8' + b'\xff\xe1' + struct.pack('>H', len(odd_app1) + 2) + odd_app1 +
    b'\xff\xc0' + struct.pack('>H', len(sof0) + 2) + sof0 + b'\xff\xd9')

# A progressive frame followed by more scans than a decode may take: most without data, some
# with stuffed bytes and restart markers in theirs.
sof2 = b'\x08' + struct.pack('>HH', 24, 32) + b'\x01\x01\x11\x00'
empty_scan = b'\xff\xda' + struct.pack('>H', 8) + b'\x01\x01\x00\x00\x3f\x00'
put('imagemeta', 'progressive-scans.jpg',
    b'\xff\xd8' + b'\xff\xc2' + struct.pack('>H', len(sof2) + 2) + sof2 +
    empty_scan * 300 + (empty_scan + b'\x12\xff\x00\x34\xff\xd0\xff\xff\x00\x56') * 5 +
    b'\xff\xd9')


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

FIXTURES = os.path.join(HERE, '..', 'fixtures')


def fixture(name):
    with open(os.path.join(FIXTURES, name), 'rb') as f:
        return f.read()


def fields(*parts):
    return b'\xff'.join(p if isinstance(p, bytes) else p.encode() for p in parts)


def database(script, wal_script=None):
    """A database made by script; with wal_script, the rows it adds stay in the log, which
    follows the file after a 0xFF byte."""
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, 'seed.db')
        db = sqlite3.connect(path)
        db.executescript('PRAGMA page_size=512;' + script)
        db.commit()
        if wal_script is None:
            db.close()
            return open(path, 'rb').read()
        db.executescript('PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;')
        db.executescript(wal_script)
        db.commit()
        main = open(path, 'rb').read()
        wal = open(path + '-wal', 'rb').read()
        db.close()
        return main + b'\xff' + wal


# --- mount table: /proc/self/mountinfo lines
put('mounttable', 'desktop', b'\n'.join([
    b'22 1 259:2 / / rw,relatime shared:1 - ext4 /dev/nvme0n1p2 rw',
    b'23 22 0:21 / /proc rw,nosuid - proc proc rw',
    b'24 22 259:1 / /boot/efi rw,relatime shared:2 - vfat /dev/nvme0n1p1 rw,fmask=0077',
    b'25 22 8:17 / /media/ana/My\\040Drive rw,nosuid shared:3 - exfat /dev/sdb1 rw',
    b'26 22 7:0 / /snap/core/1 ro shared:4 - squashfs /dev/loop0 ro',
    b'27 22 0:50 / /mnt/share rw shared:5 - nfs4 server:/export rw,vers=4.2',
    b'28 22 259:2 /home/ana/src /srv/src rw shared:1 - ext4 /dev/nvme0n1p2 rw',
    b'29 22 0:26 / /run rw,nosuid - tmpfs tmpfs rw,mode=755', b'']))
put('mounttable', 'short-lines', b'1 2 3 4 5 6 - x\n1 2 3 / /a\\0 b - ext4\n - - - -\n')

# --- ps: the running apps' listing and the dashboard's memory users
put('ps', 'apps', b'    1   0.0  12345\n  812  12.5 812345\n 9001 105.0      0\n+12 1.5 4\n')
put('ps', 'top-memory', fixture('macos/ps-top-memory.txt'))

# --- the /proc sampler: its files in order (see fuzz_procsampler.cpp)
put('procsampler', 'linux-laptop', fields(
    fixture('proc-linux/stat'), fixture('proc-linux/meminfo'), fixture('proc-linux/uptime'),
    fixture('proc-linux/loadavg'), fixture('proc-linux/pressure/memory'),
    fixture('proc-linux/4242/statm'), fixture('proc-linux/4242/comm'),
    fixture('proc-linux/4242/cmdline'), fixture('proc-linux/6145/statm'), b'Battery\n', b'87\n',
    b'Not charging\n', b'Mains\n', b'1\n'))
put('procsampler', 'mac-tools', fields(
    fixture('macos/top-cpu-usage.txt'), fixture('macos/vm_stat.txt'),
    fixture('macos/sysctl-vm-loadavg.txt'), fixture('macos/sysctl-vm-swapusage.txt'),
    fixture('macos/pmset-batt-discharging.txt'), fixture('macos/sysctl-hw-memsize.txt')))

# --- lipo
put('lipo', 'detailed-info', fixture('lipo-detailed-info-universal.txt'))
put('lipo', 'archs', b'x86_64 arm64\n')

# --- brew, mas and softwareupdate
put('updates', 'brew-outdated', b"wget (1.21.3) < 1.21.4\nfirefox (125.0) != 126.0\nit's (1) < 2\n")
put('updates', 'mas-outdated', b'497799835 Xcode (15.0 -> 15.1)\nlonely\n'
    b'  409183694 Keynote (13.1 -> 14.0)\n')
put('updates', 'softwareupdate', b'\n'.join([
    b'Software Update Tool', b'', b'Finding available software',
    b'Software Update found the following new or updated software:',
    b'* Label: macOS Sonoma 14.4.1-23E224',
    b'\tTitle: macOS Sonoma 14.4.1, Version: 14.4.1, Size: 1234567KiB, Recommended: YES, '
    b'Action: restart,',
    b'* Label: Safari17.4.1VenturaAuto-17.4.1',
    b'\tTitle: Safari, Version: 17.4.1, Size: 150000KiB, Recommended: YES,', b'']))
put('updates', 'brew-list', b'wget 1.21.4\nnode 20.1.0 21.0.0\nexample-app 2.0\n')
put('updates', 'brew-outdated-json', b'{"formulae":[{"name":"wget","installed_versions":["1.21.3"],'
    b'"current_version":"1.21.4","pinned":false}],"casks":[{"name":"firefox",'
    b'"installed_versions":"125.0","current_version":"126.0"}]}')
put('updates', 'brew-search', b'==> Formulae\nwget\nwget2\n\n==> Casks\nwireshark\n')
put('updates', 'brew-version', b'Homebrew 4.2.17\n')

# --- the advisor's servers
put('advisor', 'lmstudio-models', b'{"data":[{"id":"qwen2.5-7b-instruct"},'
    b'{"id":"text-embedding-nomic"}],"object":"list"}')
put('advisor', 'ollama-models', b'{"models":[{"name":"llama3.1:8b"},{"name":"mistral"}]}')
put('advisor', 'lmstudio-stream', b'data: {"choices":[{"delta":{"content":"Hel"}}]}\n\n'
    b'data: {"choices":[{"delta":{"content":"lo"}}]}\n\ndata: [DONE]\n')
put('advisor', 'ollama-stream', b'{"message":{"role":"assistant","content":"Hi"},"done":false}\n'
    b'{"message":{"role":"assistant","content":""},"done":true}\n')
put('advisor', 'lms-ls', b'You have 2 models, taking up 9 GB\n\nLLM   PARAMS   SIZE\n'
    b'qwen2.5-7b-instruct   7B   4.68 GB\ntext-embedding-nomic   137M   84 MB\n')

# --- the protection tools' answers, in probe order
put('protection', 'secure-mac', fields(
    'FileVault is On.', 'Firewall is enabled. (State = 1)', 'assessments enabled',
    'System Integrity Protection status: enabled.', 'Firewall stealth mode is on',
    'LISTENING', '0', '1', 'Network Time: On', '1', '0', '600', '1',
    'No new software available.',
    '  sl  local_address rem_address   st tx_queue rx_queue\n'
    '   0: 00000000:0016 00000000:0000 0A 00000000:00000000\n'))
put('protection', 'open-mac', fields(
    'FileVault is Off.', 'Firewall is disabled. (State = 0)', 'assessments disabled',
    'System Integrity Protection status: disabled.', 'CLOSED', '', 'garbage', '-1', '1e400'))

# --- signature verdicts: path, codesign's report, spctl's report, the profiles listing
put('signature', 'developer-id', fields(
    '/Applications/Tool.app/Contents/MacOS/Tool',
    'Executable=/Applications/Tool.app/Contents/MacOS/Tool\nIdentifier=com.example.tool\n'
    'CodeDirectory v=20500 size=1234 flags=0x10000(runtime) hashes=30+7\n'
    'Authority=Developer ID Application: Example Ltd (ABCDE12345)\n'
    'Authority=Developer ID Certification Authority\nAuthority=Apple Root CA\n'
    'TeamIdentifier=ABCDE12345\n',
    '/Applications/Tool.app: accepted\nsource=Notarized Developer ID\n',
    'There are no configuration profiles installed\n'))
put('signature', 'adhoc-in-tmp', fields(
    '/tmp/.x/Authority=Apple Root CA/run',
    'Executable=/tmp/.x/Authority=Apple Root CA/run\nIdentifier=run\n'
    'CodeDirectory v=20400 size=300 flags=0x2(adhoc) hashes=4+0\nSignature=adhoc\n',
    '/tmp/.x/run: rejected\n',
    'There are 1 configuration profiles installed\n\nAttribute: profileIdentifier: '
    'com.example.mdm (ABCDEF)\n    profileDisplayName: Example MDM\n'))

# --- the data trail's databases
put('datatrail', 'downloads.db', database(
    'CREATE TABLE LSQuarantineEvent(LSQuarantineEventIdentifier TEXT PRIMARY KEY, '
    'LSQuarantineTimeStamp REAL, LSQuarantineAgentName TEXT, LSQuarantineDataURLString TEXT, '
    'LSQuarantineOriginURLString TEXT);'
    "INSERT INTO LSQuarantineEvent VALUES('a', 700000000.5, 'Safari', "
    "'https://cdn.example/a.zip', 'https://example.com');"
    "INSERT INTO LSQuarantineEvent VALUES('b', 1e20, 'Chrome', '', 'https://x');"))
put('datatrail', 'histories-with-log.db', database(
    'CREATE TABLE history_items(id INTEGER PRIMARY KEY, url TEXT);'
    'CREATE TABLE history_visits(id INTEGER PRIMARY KEY, history_item INTEGER, visit_time REAL);'
    'CREATE TABLE urls(id INTEGER PRIMARY KEY, url TEXT, title TEXT, last_visit_time INTEGER);'
    "INSERT INTO history_items VALUES(1, 'https://example.com');"
    'INSERT INTO history_visits VALUES(1, 1, 700000000.25);',
    "INSERT INTO urls VALUES(1, 'https://example.org', 'Example', 13300000000000000);"
    'INSERT INTO history_visits VALUES(2, 1, 7e300);'))
put('datatrail', 'knowledge.db', database(
    'CREATE TABLE ZOBJECT(Z_PK INTEGER PRIMARY KEY, ZVALUESTRING TEXT, ZSTARTDATE REAL, '
    'ZENDDATE REAL, ZSTREAMNAME TEXT);'
    "INSERT INTO ZOBJECT VALUES(1, 'com.apple.Safari', 700000000, 700003600, '/app/usage');"))

# --- the log analysis: one text per source, in the sources' order
put('loganalysis', 'mixed', fields(
    '2024-05-06 10:00:00 kernel[0]: error: disk0s2: I/O error\n'
    '2024-05-06 10:00:01 app[12]: warning: low memory\n===== system.log\nplain line\n',
    'Safari-2024-05-06-100000.ips\nTool_2024-05-06-100001_Mac.crash\n',
    'fault: something failed\n\n\n'))

# --- app bundles' Info.plist
info = {'CFBundleExecutable': 'Fuzz', 'CFBundleIdentifier': 'com.example.fuzz',
        'CFBundleName': 'Fuzz', 'CFBundleShortVersionString': '1.2.3',
        'LSMinimumSystemVersion': '12.0', 'CFBundleIconFile': 'AppIcon'}
put('infoplist', 'info.xml', plistlib.dumps(info, fmt=plistlib.FMT_XML))
put('infoplist', 'info.bplist', plistlib.dumps(info, fmt=plistlib.FMT_BINARY))
put('infoplist', 'escaping-executable.xml', plistlib.dumps(
    dict(info, CFBundleExecutable='../../../bin/sh', CFBundleIdentifier=7),
    fmt=plistlib.FMT_XML))

# --- the consent database, both schemas
put('consent', 'auth-value.db', database(
    'CREATE TABLE access(service TEXT, client TEXT, client_type INTEGER, auth_value INTEGER, '
    'auth_reason INTEGER, PRIMARY KEY(service, client, client_type));'
    "INSERT INTO access VALUES('kTCCServiceCamera', 'us.zoom.xos', 0, 2, 2);"
    "INSERT INTO access VALUES('kTCCServiceMicrophone', '/usr/local/bin/rec', 1, 0, 2);",
    "INSERT INTO access VALUES('kTCCServiceScreenCapture', 'com.example.x', 0, 3, 2);"))
put('consent', 'allowed.db', database(
    'CREATE TABLE access(service TEXT, client TEXT, client_type INTEGER, allowed INTEGER);'
    "INSERT INTO access VALUES('kTCCServiceAddressBook', 'com.example.y', 0, 1);"))

# --- files apart by the four-byte mark FuzzInput::nextPart looks for
PART = b'\xff\xfeKV'


def parts(*items):
    return PART.join(items)


# --- a phone backup's Info.plist, Manifest.plist and Status.plist
backup_info = {'Device Name': "Ana's iPhone", 'Display Name': 'Ana', 'Product Name': 'iPhone 15',
               'Product Type': 'iPhone15,4', 'Product Version': '17.4',
               'Last Backup Date': datetime.datetime(2025, 12, 1, 10, 30),
               'Unique Identifier': '00008110-001A2B3C0E41801E',
               'Installed Applications': ['com.example.app']}
backup_manifest = {'IsEncrypted': True, 'BackupKeyBag': keybag,
                   'ManifestKey': struct.pack('<I', 3) + b'm' * 40, 'Version': '10.0',
                   'Lockdown': {'DeviceName': "Ana's iPhone", 'ProductVersion': '17.4'}}
backup_status = {'BackupState': 'new', 'IsFullBackup': False, 'SnapshotState': 'finished',
                 'Date': datetime.datetime(2025, 12, 1, 10, 30), 'Version': '3.3'}
put('backupplists', 'encrypted-binary', parts(
    plistlib.dumps(backup_info, fmt=plistlib.FMT_BINARY),
    plistlib.dumps(backup_manifest, fmt=plistlib.FMT_BINARY),
    plistlib.dumps(backup_status, fmt=plistlib.FMT_BINARY)))
put('backupplists', 'plain-xml', parts(
    plistlib.dumps(dict(backup_info, **{'Device Name': 7}), fmt=plistlib.FMT_XML),
    plistlib.dumps({'IsEncrypted': False}, fmt=plistlib.FMT_XML),
    plistlib.dumps(backup_status, fmt=plistlib.FMT_XML)))

# --- a backup's file list
put('manifestdb', 'files.db', database(
    'CREATE TABLE Files (fileID TEXT PRIMARY KEY, domain TEXT, relativePath TEXT, '
    'flags INTEGER, file BLOB);'
    'CREATE TABLE Properties (key TEXT PRIMARY KEY, value BLOB);'
    "INSERT INTO Files VALUES('3d0d7e5fb2ce288813306e4d4636395e047a3d28', 'HomeDomain', "
    "'Library/SMS/sms.db', 1, x'00');"
    "INSERT INTO Files VALUES('12b144c0bd44f2b3dffd9186d3f9c05b917cee25', 'CameraRollDomain', "
    "'Media/PhotoData/Photos.sqlite', 1, NULL);"
    "INSERT INTO Files VALUES('aa', 'CameraRollDomain', 'Media/DCIM/100APPLE/IMG_0001.JPG', 1, NULL);"
    "INSERT INTO Files VALUES('bb', 'AppDomain-com.example.app', 'Documents', 2, NULL);"
    "INSERT INTO Files VALUES('cc', 'HealthDomain', 'Health/healthdb_secure.sqlite', 1, NULL);"
    "INSERT INTO Files VALUES('dd', NULL, '', 1, NULL);"))

# --- Messages (and the address book, made from the same file), sms.db and WhatsApp tables
put('chatdb', 'messages.db', database(
    'CREATE TABLE chat (ROWID INTEGER PRIMARY KEY, display_name TEXT, chat_identifier TEXT,'
    ' service_name TEXT);'
    'CREATE TABLE handle (ROWID INTEGER PRIMARY KEY, id TEXT);'
    'CREATE TABLE chat_message_join (chat_id INTEGER, message_id INTEGER);'
    'CREATE TABLE attachment (ROWID INTEGER PRIMARY KEY, filename TEXT);'
    'CREATE TABLE message_attachment_join (message_id INTEGER, attachment_id INTEGER);'
    'CREATE TABLE message (ROWID INTEGER PRIMARY KEY, text TEXT, attributedBody BLOB,'
    ' is_from_me INTEGER, date INTEGER, handle_id INTEGER, associated_message_type INTEGER,'
    ' date_retracted INTEGER, date_edited INTEGER);'
    'CREATE TABLE chat_recoverable_message_join (chat_id INTEGER, message_id INTEGER);'
    'CREATE TABLE ZABCDRECORD (Z_PK INTEGER PRIMARY KEY, ZFIRSTNAME TEXT, ZLASTNAME TEXT,'
    ' ZORGANIZATION TEXT);'
    'CREATE TABLE ZABCDPHONENUMBER (ZOWNER INTEGER, ZFULLNUMBER TEXT);'
    'CREATE TABLE ZABCDEMAILADDRESS (ZOWNER INTEGER, ZADDRESS TEXT);'
    'CREATE TABLE ZWACHATSESSION (Z_PK INTEGER PRIMARY KEY, ZPARTNERNAME TEXT, ZCONTACTJID TEXT);'
    'CREATE TABLE ZWAMESSAGE (Z_PK INTEGER PRIMARY KEY, ZCHATSESSION INTEGER, ZISFROMME INTEGER,'
    ' ZTEXT TEXT, ZMESSAGEDATE REAL, ZFROMJID TEXT, ZTOJID TEXT);'
    "INSERT INTO chat VALUES (1, 'Harbour', 'chat1', 'iMessage');"
    "INSERT INTO chat VALUES (2, NULL, '+15550100', 'SMS');"
    "INSERT INTO handle VALUES (1, '+15550100');"
    "INSERT INTO handle VALUES (2, 'anna@example.com');"
    "INSERT INTO message VALUES (1, 'See you at the harbour', NULL, 0, 725857445000000000, 1, 0, 0, 0);"
    "INSERT INTO message VALUES (2, NULL, x'040b73747265616d7479706564', 1, 725857500, 0, 0, 0, 725857600);"
    "INSERT INTO message VALUES (3, 'gone', NULL, 0, 725857700, 2, 2000, 725857800, 0);"
    'INSERT INTO chat_message_join VALUES (1, 1), (1, 2), (2, 3);'
    'INSERT INTO chat_recoverable_message_join VALUES (2, 3);'
    "INSERT INTO attachment VALUES (1, '~/Library/Messages/Attachments/a.jpg');"
    'INSERT INTO message_attachment_join VALUES (1, 1);'
    "INSERT INTO ZABCDRECORD VALUES (1, 'Anna', 'Berg', NULL);"
    "INSERT INTO ZABCDPHONENUMBER VALUES (1, '+1 (555) 0100');"
    "INSERT INTO ZABCDEMAILADDRESS VALUES (1, 'Anna@Example.com');"
    "INSERT INTO ZWACHATSESSION VALUES (1, 'Ben', '4915550100@s.whatsapp.net');"
    "INSERT INTO ZWAMESSAGE VALUES (1, 1, 0, 'Hallo', 725857445.5, '4915550100@s.whatsapp.net', NULL);"))

# --- a phone's Health database
health = ('CREATE TABLE samples (data_id INTEGER PRIMARY KEY, data_type INTEGER, start_date REAL);'
          'CREATE TABLE quantity_samples (data_id INTEGER, quantity REAL);'
          'CREATE TABLE workouts (activity_type INTEGER, duration REAL, total_distance REAL, '
          'total_energy_burned REAL, start_date REAL);'
          'CREATE TABLE location_series (latitude REAL, longitude REAL, timestamp REAL);')
now = 801000000  # seconds since 2001, a few weeks before the targets' fixed "now"
for i in range(1, 60):
    day = now - i * 86400
    health += 'INSERT INTO samples VALUES (%d, %d, %d);' % (3 * i, 7, day)
    health += 'INSERT INTO quantity_samples VALUES (%d, %f);' % (3 * i, 4000 + i * 10.5)
    health += 'INSERT INTO samples VALUES (%d, %d, %d);' % (3 * i + 1, 5, day + 3600)
    health += 'INSERT INTO quantity_samples VALUES (%d, %f);' % (3 * i + 1, 60 + i % 9)
    health += 'INSERT INTO samples VALUES (%d, %d, %d);' % (3 * i + 2, 999, day + 7200)
health += ('INSERT INTO workouts VALUES (37, 1800.5, 5.2, 320, %d);' % (now - 86400) +
           'INSERT INTO workouts VALUES (3000, -1, NULL, NULL, NULL);'
           'INSERT INTO location_series VALUES (38.70, -9.15, %d), (38.71, -9.14, %d);'
           % (now - 86400, now - 86300))
put('healthdb', 'health.db', database(health))

# --- a Photos library
put('photosdb', 'photos.db', database(
    'CREATE TABLE ZASSET(Z_PK INTEGER PRIMARY KEY, ZDATECREATED REAL, ZLATITUDE REAL,'
    ' ZLONGITUDE REAL, ZDIRECTORY TEXT, ZFILENAME TEXT, ZHIDDEN INTEGER, ZTRASHEDSTATE INTEGER);'
    "INSERT INTO ZASSET VALUES (1, 725857445, 48.137154, 11.576124, 'DCIM/100APPLE', "
    "'IMG_0001.JPG', 0, 0);"
    "INSERT INTO ZASSET VALUES (2, 725857505, 48.1372, 11.5761, 'DCIM/100APPLE', "
    "'IMG_0002.HEIC', 1, 0);"
    "INSERT INTO ZASSET VALUES (3, 725857565, -180.0, -180.0, 'DCIM/100APPLE', "
    "'IMG_0003.JPG', 0, 1);"
    "INSERT INTO ZASSET VALUES (4, NULL, 91.5, 200.0, NULL, NULL, NULL, NULL);"))
put('photosdb', 'generic-assets.db', database(
    'CREATE TABLE ZGENERICASSET(Z_PK INTEGER PRIMARY KEY, ZDATECREATED REAL, ZLATITUDE REAL,'
    ' ZLONGITUDE REAL, ZDIRECTORY TEXT, ZFILENAME TEXT, ZHIDDEN INTEGER, ZTRASHEDSTATE INTEGER);'
    "INSERT INTO ZGENERICASSET VALUES (1, 600000000, 52.52, 13.40, 'DCIM/100APPLE', "
    "'IMG_0100.JPG', 1, 1);"))

# --- lsblk's and findmnt's JSON, the disk utility's property list
put('drivejson', 'lsblk-laptop', fixture('recovery/lsblk-laptop-card-usb.json'))
put('drivejson', 'lsblk-older-text-values', fixture('recovery/lsblk-older-text-values.json'))
put('drivejson', 'findmnt-lsblk-luks', parts(
    b'{"filesystems": [{"target": "/media/me/Vault", "source": "/dev/mapper/luks-1a2b",'
    b' "fstype": "ext4", "size": 500000000000, "avail": 1000, "label": "Vault"}]}',
    b'{"blockdevices": [{"name": "luks-1a2b", "kname": "dm-3", "type": "crypt",'
    b' "rota": "1", "rm": "0", "hotplug": "1", "tran": null, "children": ['
    b' {"name": "sdc1", "kname": "sdc1", "type": "part", "rota": "1", "rm": "0",'
    b' "hotplug": "1", "tran": null, "children": [{"name": "sdc", "kname": "sdc",'
    b' "type": "disk", "rota": "1", "rm": "0", "hotplug": "1", "tran": "usb"}]}]}]}'))
put('drivejson', 'findmnt-lsblk-usb', parts(
    b'{"filesystems": [{"target": "/media/x", "source": "/dev/sdb1", "fstype": "vfat",'
    b' "size": "16000000000", "avail": 1.2e10, "label": "STICK"}]}',
    b'{"blockdevices": [{"name": "sdb1", "kname": "sdb1", "type": "part", "size": 16000000000,'
    b' "rota": false, "rm": true, "hotplug": true, "tran": null, "mountpoint": "/media/x",'
    b' "path": "/dev/sdb1", "children": [{"name": "sdb", "kname": "sdb", "type": "disk",'
    b' "rota": false, "rm": true, "hotplug": true, "tran": "usb"}]}]}'))
put('drivejson', 'diskutil', plistlib.dumps({
    'VolumeName': 'STICK', 'FilesystemType': 'msdos', 'FilesystemName': 'MS-DOS (FAT32)',
    'DeviceIdentifier': 'disk4s1', 'ParentWholeDisk': 'disk4', 'Internal': False,
    'SolidState': True, 'TotalSize': 16000000000, 'FreeSpace': 12000000000,
    'Encryption': False, 'VirtualOrPhysical': 'Physical'}, fmt=plistlib.FMT_XML))

# --- raw bytes with files inside: JPEG, PNG, GIF, PDF, ZIP-based office, MP4, SQLite
def carver_source():
    pieces = [b'\x00' * 700]
    pieces.append(jpeg)
    pieces.append(b'\x11' * 333)
    pieces.append(png)
    pieces.append(b'GIF89a\x02\x00\x02\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff!\xf9\x04\x01'
                  b'\x00\x00\x00\x00,\x00\x00\x00\x00\x02\x00\x02\x00\x00\x02\x02D\x01\x00;')
    pieces.append(b'%PDF-1.4\n1 0 obj<<>>endobj\ntrailer<<>>\n%%EOF\r\n')
    pieces.append(b'\x22' * 129)
    pieces.append(b'PK\x03\x04' + b'\x14\x00' * 13 + b'[Content_Types].xml' + b'\x00' * 40 +
                  b'PK\x05\x06' + b'\x00' * 18)
    pieces.append(b'\x00\x00\x00\x18ftypmp42\x00\x00\x00\x00mp42isom' +
                  b'\x00\x00\x00\x10mdat' + b'\x01' * 8)
    pieces.append(b'SQLite format 3\x00\x02\x00' + b'\x00' * 90)
    return b''.join(pieces)


put('carver', 'mixed', carver_source())
put('carver', 'cut-short', carver_source()[:1500])

# --- the phone tools' outputs: whole text, and eleven fields apart by 0xFF for one device
put('devicetools', 'listing', b'\n'.join([
    b'00008110-001A2B3C0E41801E',
    b'  0123456789abcdef0123456789abcdef01234567  ',
    b'not a udid; rm -rf ~',
    b'CFBundleIdentifier, CFBundleShortVersionString, CFBundleDisplayName',
    b'com.example.app, "1.2", "Example App"',
    b'com.other - Other',
    b'[ 42%] Receiving files',
    b'Received 120 files from device.',
    b'ERROR: Could not connect to lockdownd: -256',
    b'Backup Successful.']))
put('devicetools', 'device-values', fields(
    "Ana's iPhone", 'iPhone15,4', '17.4', '21E219', 'iPhone', 'F2LXXXX', 'aa:bb:cc:dd:ee:ff',
    '256000000000', '-12', '87', 'true'))
put('devicetools', 'huge-numbers', fields(
    '../..', 'iPhone99,9', '', '', '', '', '', '99999999999999999999', '9223372036854775807',
    '1e400', ''))

# --- the kernel's mount table, read by the tools that delete and mirror
put('mountinfo', 'escaped', (
    b'22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n'
    b'40 22 0:50 / /home/me/My\\040Disk\\011x rw shared:5 master:1 - tmpfs none rw\n'
    b'41 22 0:51 /sub /mnt/bind rw - ext4 /dev/sda1 rw\n'))

# --- the secure wipe helper's answer (the first byte is the number of targets asked for)
put('wipeanswer', 'two-targets', b'\x02' + (
    b'korvane-wipe-results 1 2\n'
    b'target 0 0 - 0 3 1 2 1 0 1 0 0 0 0 2 0 12288 1 1 1 1 4096 1 8192 0 6274726673\n'
    b'note 0 3 6 13 0 2f742f610a62ff\n'
    b'note 0 6 15 13 0 2f742f73\n'
    b'note 0 7 9 0 1 2f742f64\n'
    b'note 0 2 14 0 0 2f742f63\n'
    b'note 0 0 16 0 0 2f742f65\n'
    b'reached 0 2049 1234567\n'
    b'met 0 2049 1234568\n'
    b'wrote 0 2049 4096 8192\n'
    b'target 1 1 7 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 -\n'
    b'end\n'))

# --- findmnt's and lsblk's JSON for one volume
put('volumeinfo', 'usb-stick', fields(
    '{"filesystems": [{"target": "/media/me/STICK", "source": "/dev/sdb1", "fstype": "vfat", '
    '"size": 16000000000, "avail": 1e300, "label": "STICK"}]}',
    '{"blockdevices": [{"name": "sdb1", "kname": "sdb1", "type": "part", "rota": false, '
    '"rm": true, "ro": false, "tran": null, "children": [{"name": "sdb", "kname": "sdb", '
    '"type": "disk", "rota": false, "rm": true, "ro": "0", "tran": "usb"}]}]}'))

# --- the decoding process's answers (little-endian lengths, UTF-8 texts)
def answer_text(text):
    data = text.encode('utf-8')
    return struct.pack('<I', len(data)) + data


put('decodeanswer', 'picture', b'\x01\x01\0\0' + struct.pack('<ii', 2, 2) + b'\x10\x20\x30\xff' * 4)
put('decodeanswer', 'refusal', b'\x02\x00' + answer_text('at 16000 × 16000 pixels it is larger'))
put('decodeanswer', 'metadata', b'\x03' + struct.pack('<I', 0b1100000000111) +
    struct.pack('<qq', 4032, 3024) + answer_text('2024:05:01 10:11:12') +
    struct.pack('<dd', 52.5, 13.4) + struct.pack('<I', 2) +
    answer_text('Image') + struct.pack('<I', 1) + answer_text('Format') + answer_text('JPEG') +
    answer_text('Exif') + struct.pack('<I', 2) + answer_text('ISO') + answer_text('125') +
    answer_text('Lens') + answer_text('Back camera'))
