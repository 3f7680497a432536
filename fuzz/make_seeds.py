#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets into fuzz/corpus/<target>/.

The XML seeds are copies of the test fixtures; the binary seeds (controller
answers, name/template pairs, writer records) are built here in the layout
each target reads. Run it again after a fixture or a layout changes.
"""
import os
import shutil
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
CORPUS = os.path.join(HERE, "corpus")


def target_dir(name):
    path = os.path.join(CORPUS, name)
    os.makedirs(path, exist_ok=True)
    return path


def write(target, name, data):
    with open(os.path.join(target_dir(target), name), "wb") as f:
        f.write(data)


def copy(target, source, name=None):
    shutil.copyfile(os.path.join(ROOT, source),
                    os.path.join(target_dir(target), name or os.path.basename(source)))


# Catalogue and configuration: the fixtures, and a few made here.
def catalogue_seeds():
    fixtures = os.path.join(ROOT, "tests", "catalogue", "fixtures")
    for name in sorted(os.listdir(fixtures)):
        if name.endswith(".xml") and name != "config.xml":
            copy("catalogue", os.path.join("tests", "catalogue", "fixtures", name))
    copy("catalogue", "tests/fixtures/demo/package/package.xml", "demo_package.xml")
    with open(os.path.join(ROOT, "tests/fixtures/demo/package/package.xml"), "rb") as f:
        demo = f.read()
    # The update record's ids after a zero byte, written as the inventory writes them.
    write("catalogue", "demo_record_ids", demo + b"\0e2 c01 1f3a 1F3A")
    write("catalogue", "demo_record_other", demo + b"\0e3 c01 1f3a 1f3a")
    write("catalogue", "quoted_ids.xml", b"""<?xml version="1.0"?>
<SoftwareComponent vendorVersion="1.0"><ComponentType value="FRMW"><Display>F</Display></ComponentType>
<SupportedDevices>
<Device componentID='a"b'><Display>Q1</Display><PCIInfo deviceID="1" subDeviceID="2" vendorID="3" subVendorID="4"/>
<PayloadConfiguration><Image filename="q1.rom"/></PayloadConfiguration></Device>
<Device componentID="x'y&quot;z"><Display>Q2</Display><PCIInfo deviceID="5"/>
<PayloadConfiguration><Image>q2.rom</Image></PayloadConfiguration></Device>
<Device componentID="A"><Display>upper</Display></Device><Device componentID="a"><Display>lower</Display></Device>
</SupportedDevices></SoftwareComponent>
""")
    write("catalogue", "inventory_document.xml",
          b'<?xml version="1.0" encoding="UTF-8"?><NXBInventory lang="en">'
          b'<Device componentID="20741" display="" ><Application componentType="FRMW" version="1" display="C 0"/></Device>'
          b'<Device componentID="20741" display="" ><Application componentType="FRMW" version="2" display="C 1"/></Device>'
          b'</NXBInventory>')
    write("catalogue", "entities.xml", b"""<?xml version="1.0"?>
<!DOCTYPE SoftwareComponent [
<!ENTITY a "aaaaaaaaaa">
<!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;">
<!ENTITY local SYSTEM "secret.txt">
<!ATTLIST Device componentID CDATA "77">
]>
<SoftwareComponent vendorVersion="&b;"><SupportedDevices><Device><Display>&b;&local;</Display>
<PCIInfo deviceID="1"/><Dependency version="&a;"><Display>&b;</Display></Dependency></Device>
</SupportedDevices></SoftwareComponent>
""")

    # Image names and ids that the reader and XPath can read differently,
    # with the ids of a record that matches the device of each name.
    spellings = [
        ('filename="*&sfx;"', "1"), ('xmlns:p="urn:x" p:filename="w.rom" filename="b.rom"', "2"),
        ("", "3"), ('filename="b&amp;c.rom"', "4"), ('filename="&#x62;.rom"', "5"), ('filename="&img;"', "6"),
    ]
    texts = ["<!--w.rom-->b.rom", "<?pi w.rom?>b.rom", "<!--w.rom-->", "&#x62;.rom", "&img;", "<![CDATA[b.rom]]>",
             "&sfx;b.rom"]
    devices = b""
    for attributes, n in spellings:
        devices += ('<Device componentID="%s"><PCIInfo deviceID="%s" subDeviceID="1" vendorID="1f3a" '
                    'subVendorID="1f3a"/><PayloadConfiguration><Image %s/></PayloadConfiguration></Device>\n'
                    % (n, n, attributes)).encode()
    for i, text in enumerate(texts):
        n = str(10 + i)
        devices += ('<Device componentID="%s"><PCIInfo deviceID="%s" subDeviceID="1" vendorID="1f3a" '
                    'subVendorID="1f3a"/><PayloadConfiguration><Image>%s</Image></PayloadConfiguration></Device>\n'
                    % (n, n, text)).encode()
    # Component ids that the reader and XPath read differently.
    devices += (b'<Device componentID="4&sfx;"><PCIInfo deviceID="40" subDeviceID="1" vendorID="1f3a" '
                b'subVendorID="1f3a"/><PayloadConfiguration><Image filename="e.rom"/></PayloadConfiguration></Device>\n'
                b'<Device componentID="&cid;"><PCIInfo deviceID="41" subDeviceID="1" vendorID="1f3a" '
                b'subVendorID="1f3a"/><PayloadConfiguration><Image filename="g.rom"/></PayloadConfiguration></Device>\n'
                b'<Device v:componentID="5"><PCIInfo deviceID="50" subDeviceID="1" vendorID="1f3a" '
                b'subVendorID="1f3a"/><PayloadConfiguration><Image filename="f.rom"/></PayloadConfiguration></Device>\n')
    # Ids carried over within a Device and from the Device before it.
    devices += (b'<Device componentID="30"><PCIInfo deviceID="30" subDeviceID="1" v:vendorID="1f3a" '
                b'subVendorID="1f3a"/><pciinfo deviceID="31" subDeviceID="1"/><PCIInfo deviceID="32" vendorID="1f3a"/>'
                b'<PayloadConfiguration><Image filename="c.rom"/></PayloadConfiguration></Device>\n'
                b'<Device componentID="33"><PCIInfo deviceID="33"/>'
                b'<PayloadConfiguration><Image filename="d.rom"/></PayloadConfiguration></Device>\n')
    names = (b'<?xml version="1.0"?>\n<!DOCTYPE SoftwareComponent [\n<!ENTITY sfx "_a.rom">\n'
             b'<!ENTITY img "b.rom">\n<!ENTITY cid "41">\n]>\n'
             b'<SoftwareComponent xmlns:v="urn:v"><SupportedDevices>\n' + devices +
             b'</SupportedDevices></SoftwareComponent>\n')
    write("catalogue", "image_spellings.xml", names)
    for n in ["1", "2", "4", "10", "12", "16", "31", "32", "33", "40", "41", "50"]:
        write("catalogue", "image_spellings_record_" + n, names + b"\0" + n.encode() + b" 1 1f3a 1f3a")
    write("catalogue", "image_dtd_default_record_3",
          names.replace(b"]>", b'<!ATTLIST Image filename CDATA "w.rom">\n]>') + b"\0" + b"3 1 1f3a 1f3a")

    copy("config", "tests/catalogue/fixtures/config.xml")
    copy("config", "tests/fixtures/demo/package/config.xml", "demo_config.xml")
    copy("config", "DerarirOVAzed/config.xml", "engine_config.xml")
    write("config", "priorities.xml", b"""<CONFIG><CONTEXT>
<CONTEXT_TYPE name="five"><Priority value="5"/><INV_MODULE value="a.so"/></CONTEXT_TYPE>
<CONTEXT_TYPE name="one"><Priority value=" 1x"/><UPDATE_MODULE value="b.so"/><UPDATE_INTERFACE value="U"/></CONTEXT_TYPE>
<CONTEXT_TYPE name="again"><Priority value="1"/></CONTEXT_TYPE>
<CONTEXT_TYPE name="none"><priority value="3"/></CONTEXT_TYPE>
</CONTEXT><CONTEXT_TYPE name="outside"/></CONFIG>
""")
    write("config", "settings.xml", b"""<?xml version="1.0"?>
<!DOCTYPE CONFIG [<!ENTITY kind "Scan"><!ATTLIST Priority value CDATA "0">]>
<CONFIG xmlns:p="urn:x"><CONTEXT>
<CONTEXT_TYPE name="plain"><Priority value="1"/><INV_MODULE p:value="./nope.so" value="./libCtrl&kind;.so"/>
<UPDATE_MODULE value="./libCtrlFlash.so"/><p:UPDATE_MODULE value="./nope.so"/>
<UPDATE_MODULE xmlns="urn:x" value="./nope.so"/><INV_INTERFACE xmlns="" value="GetSelectiveInventory"/></CONTEXT_TYPE>
<CONTEXT_TYPE name="later"><Priority value="2"/><p:Priority value="0"/><Priority/></CONTEXT_TYPE>
</CONTEXT></CONFIG>
""")


# Controller answers: header, PCI information (112 bytes), controller information (2384 bytes).
def answer(flags=0, index=0, ctrl_id=0x01000000, status=0x02, checksum=8,
           pci=(0, 0, 0), ids=(0, 0, 0, 0), firmware=b"", product=b"",
           components=(), count=None):
    header = struct.pack("<BBIBB", flags, index, ctrl_id, status, checksum)
    pci_answer = bytearray(112)
    struct.pack_into("<IBB", pci_answer, 0, *pci)
    ctrl = bytearray(2384)
    struct.pack_into("<HHHH", ctrl, 0, *ids)
    struct.pack_into("<I", ctrl, 180, len(components) if count is None else count)
    for i, (name, version) in enumerate(components):
        entry = 184 + 72 * i
        if entry + 72 > len(ctrl):
            break
        ctrl[entry:entry + len(name)] = name
        ctrl[entry + 8:entry + 8 + len(version)] = version
    ctrl[1344:1344 + len(product)] = product
    ctrl[1600:1600 + len(firmware)] = firmware
    return header + bytes(pci_answer) + bytes(ctrl)


def answer_seeds():
    t = "ctrl_answers"
    write(t, "hba8", answer(pci=(0x1A2, 3, 1), ids=(0x1f3a, 0xe2, 0x1f3a, 0xc01),
                            firmware=b" 16.00.01.00  ", product=b"SAS HBA 8-port"))
    write(t, "it_hba16", answer(flags=4, index=1, ctrl_id=0x05000002, ids=(0x1f3a, 0xe4, 0x1f3a, 0xc02),
                                firmware=b"16.00.02.00", product=b"SAS HBA 16-port",
                                components=((b"BIOS", b"8.1"), (b"APP", b" 16.00.02.00 "))))
    write(t, "app_only", answer(product=b"12-34", components=((b"BIOS", b"1"), (b"APPx", b"   "), (b"FWAPP", b"2.3-4"))))
    write(t, "count_beyond", answer(count=0xFFFFFFFF, components=[(b"APP", b"%d.0" % i) for i in range(31)]))
    write(t, "blacklisted", answer(ctrl_id=0x02000007, product=b"HBA7207-8e", checksum=6))
    write(t, "both_fail", answer(flags=3, ctrl_id=0x04000001, status=0x14, product=b"unread"))
    write(t, "short", struct.pack("<BBIBB", 2, 9, 0x00000003, 0, 4) + b"\x01\x02\x03\x04\x05\x06")


# Name and template pairs, separated by a zero byte.
def template_seeds():
    pairs = [
        (b"fw123.rom", b"FW*.ROM"), (b"FW.ROM", b"FW*.ROM"), (b"fw123.bin", b"FW*.ROM"),
        (b"abc", b"abc*"), (b"ABCdef", b"abc*"), (b"x.BIN", b"*.bin"), (b"x.bin.old", b"*.bin"),
        (b"axb*c", b"a*b*c"), (b"axbyc", b"a*b*c"), (b"aba", b"ab*ba"), (b"IMAGE.BIN", b"Image.bin"),
        (b"image.bin2", b"Image.bin"), (b"HBA8P.rom", b""), (b".", b"*"), (b"HBA8P.rom", b"hba8p.ROM"),
        (b"\xc3\x84.rom", b"\xc3\xa4*"),
    ]
    for i, (name, pattern) in enumerate(pairs):
        write("template_match", "pair%02d" % i, name + b"\0" + pattern)


# Writer records in the order RecordsFromInput takes them: texts from the
# front, each ended by a backslash and one more byte; numbers from the end.
TEXTS = ("vendorID", "deviceID", "subVendorID", "subDeviceID", "componentID", "display",
         "enumId", "componentType", "version", "deviceName", "errorMsg")


def records(*recs):
    front = b""
    numbers = bytearray([len(recs)])
    for rec in recs:
        for key in TEXTS:
            front += rec.get(key, b"").replace(b"\\", b"\\\\") + b"\\|"
        numbers.append(rec.get("type", 1))
        for key in ("status", "updateStatus"):
            value = rec.get(key, 0)
            if value == 0:
                numbers.append(1)
            else:
                numbers.append(0)
                numbers += struct.pack(">I", (value + 2 ** 31) & 0xFFFFFFFF)
        numbers += struct.pack(">I", (rec.get("messageId", 0) + 2 ** 31) & 0xFFFFFFFF)
        numbers.append(1 if rec.get("reboot") else 0)
    return front + bytes(reversed(numbers))


def writer_seeds():
    hba8 = dict(vendorID=b"1f3a", deviceID=b"e2", subVendorID=b"1f3a", subDeviceID=b"c01",
                componentType=b"FRMW", version=b"16.00.01.00", deviceName=b"SAS HBA 8-port Controller 0",
                errorMsg=b"The operation was successful.")
    hba16 = dict(hba8, deviceID=b"e4", subDeviceID=b"c02", deviceName=b"SAS HBA 16-port Controller 1",
                 updateStatus=1, errorMsg=b"The operation Failed", reboot=True)
    component = dict(type=2, componentID=b"20741", display=b"Firmware", enumId=b"7", componentType=b"FRMW",
                     version=b"1.0", deviceName=b"Other", errorMsg=b"done", messageId=12, reboot=True)
    failed = dict(type=1, status=4, messageId=7, errorMsg=b"Adapter Inventory : Failed")
    odd = dict(type=1, vendorID=b'a&b<c>"d\'', deviceID=b"]]>", subVendorID=b"t\tl\nc\r\nr\r",
               subDeviceID=b"\x00\x01\x1f\x7f", componentID=b"\xff\xfe", display=b"\xed\xa0\x80 surrogate",
               enumId=b"\xef\xbf\xbe\xef\xbf\xbf", componentType=b"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80",
               version=b"\xe0\x80\xaf \xf4\x90\x80\x80", deviceName=b"\xc2", errorMsg=b"a]]>b\r\nc&d<e\x0b\xf0\x9f",
               messageId=-2147483648)
    unknown = dict(type=0, errorMsg=b"not written")
    other = dict(type=3, status=-1, errorMsg=b"type three failed")
    for target in ("inventory_writer", "update_writer"):
        write(target, "empty", records())
        write(target, "demo", records(hba8, hba16))
        write(target, "kinds", records(component, failed, unknown, other))
        write(target, "texts", records(odd, dict(component, status=0, updateStatus=3)))


def main():
    catalogue_seeds()
    answer_seeds()
    template_seeds()
    writer_seeds()
    return 0


if __name__ == "__main__":
    sys.exit(main())
