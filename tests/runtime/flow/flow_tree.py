#!/usr/bin/python3
"""The flow editor's diagram files, read and written independently of the
panel's code with Python's own XML library.

  flow_tree.py read FILE        prints the tree as "3:01(5:01@0) 4:02"
  flow_tree.py write FILE TREE  writes TREE as XML without any whitespace
"""
import sys
import xml.etree.ElementTree as ET


def describe(items, nested):
    parts = []
    for item in items:
        part = (item.findtext("actionId") or "") + ":" + (item.findtext("indexId") or "")
        if nested:
            part += "@" + item.findtext("left")
        child = item.find("childNode")
        if child is not None:
            part += "(" + describe(child.findall("item"), True) + ")"
        parts.append(part)
    return " ".join(parts)


def parse(tree, at):
    items = []
    while at < len(tree) and tree[at] != ")":
        if tree[at] == " ":
            at += 1
            continue
        start = at
        while at < len(tree) and tree[at] not in " ()":
            at += 1
        token = tree[start:at]
        action, _, rest = token.partition(":")
        index, _, left = rest.partition("@")
        children = []
        if at < len(tree) and tree[at] == "(":
            children, at = parse(tree, at + 1)
            at += 1
        items.append((action, index, left or "0", children))
    return items, at


def build(parent, items):
    for position, (action, index, left, children) in enumerate(items):
        item = ET.SubElement(parent, "item", {"class": "object"})
        ET.SubElement(item, "index").text = str(position)
        ET.SubElement(item, "indexId").text = index
        ET.SubElement(item, "left").text = left
        ET.SubElement(item, "actionId").text = action
        if children:
            build(ET.SubElement(item, "childNode", {"class": "array"}), children)


if sys.argv[1] == "read":
    root = ET.parse(sys.argv[2]).getroot()
    assert root.tag == "rootNode" and root.get("class") == "array"
    print(describe(root.findall("item"), False))
else:
    root = ET.Element("rootNode", {"class": "array"})
    build(root, parse(sys.argv[3], 0)[0])
    ET.ElementTree(root).write(sys.argv[2], encoding="UTF-8", xml_declaration=True)
