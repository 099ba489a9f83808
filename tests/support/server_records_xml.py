#!/usr/bin/python3
"""Writes the server-settings texts of the record tests, independently of the
panel's own XML writer: a JSON object, case name -> XML text, on stdout."""
import json
import sys
import xml.etree.ElementTree as ET


def document(root, *children):
    """A root element holding the given (tag, attributes, children) trees."""
    def build(parent, node):
        tag, attributes, nested = node
        element = ET.SubElement(parent, tag, {k: str(v) for k, v in attributes.items()})
        for child in nested:
            build(element, child)
    top = ET.Element(root)
    for child in children:
        build(top, child)
    return ET.tostring(top, encoding="unicode")


def leaf(tag, **attributes):
    return (tag, attributes, [])


cases = {
    # IP three levels down, taken from tag 17
    "ipDeep": document("MQTTServer", ("Group", {}, [("Inner", {}, [leaf("IP", ipValueMode=2, ipValue=17)])])),
    # a value without its mode: the element is skipped whole
    "ipValueOnly": document("MQTTServer", leaf("IP", ipValue="10.1.2.3")),
    "startTagOnly": document("MQTTServer", leaf("Start", startMarkTagId=42)),
    "empty": "",
    "laterWins": document("MQTTServer", leaf("Other", heartCycle=9, comment="first"),
                          leaf("Other", heartCycle=11, autoConnect=1), leaf("Port", portValueMode=1, portValue="1884"),
                          leaf("Port", portValueMode=2, portValue="33")),
    "notANumber": document("MQTTServer", leaf("Other", idleTime="abc", heartCycle="7.5"),
                           leaf("Verify", verifyMark="1x")),
    "unknownElements": document("Settings", leaf("Proxy", ipValueMode=2, ipValue=5), leaf("Verify", verifyMark=1),
                                leaf("Registration", registrationValueMode=1)),
    "smtpPortText": document("SMTPServer", leaf("Port", portValueMode=1, portValue="x"),
                             leaf("Server", serverValueMode=2, serverValue=12),
                             leaf("Other", authentication=0, connectMode=2)),
    "smtpPortTag": document("SMTPServer", leaf("Port", portValueMode=2, portValue="21")),
    "dbSettings": document("RemoteDB", leaf("DBType", DBTypeValue=1), leaf("DatabasedName", dbNameValueMode=2, dbNameValue=8),
                           leaf("ServerName", ServerNameMode="db\\main"), leaf("Other", synDatabased=1, connectOrderTagId=4)),
}
# Malformed: the Start element is closed by the wrong name; what came before it stays.
good = document("MQTTServer", leaf("Other", heartCycle=9), leaf("Start", startMark=0))
cases["malformed"] = good.replace("</MQTTServer>", "</Wrong><Verify verifyMark=\"1\" /></MQTTServer>")
# Character data between the elements is only logged.
cases["characterData"] = good.replace("<Start", "stray text<Start")
json.dump(cases, sys.stdout)
