#!/usr/bin/env python3
"""Writes the main window's Designer form, vxutilitymainwindow.ui, from the page descriptions below.

The form has over a thousand objects built from a handful of repeated patterns (tiles, green buttons,
button rows, prompt pages, step-icon rows), so it is described here in Python and expanded into the
.ui file that uic compiles. Every element is written in creation order, which uic keeps: it decides
the members' order, the focus chain and therefore the Tab behaviour of the window.

The texts come from formtexts.tsv (object name, property, English source text; "\\n" is a line break),
so that retranslateUi sets exactly those texts and lupdate finds them.

Usage: genform.py [OUTPUT]   (default: vxutilitymainwindow.ui beside this script)
       genform.py --check    (exit 1 when the committed .ui differs from what this script writes)

Never save the .ui from Designer: it reorders elements and adds a menu bar and a status bar.
"""
import os
import sys
from xml.sax.saxutils import escape, quoteattr

HERE = os.path.dirname(os.path.abspath(__file__))

# ---------------------------------------------------------------------------------------------
# Texts


def load_texts():
    texts = {}
    with open(os.path.join(HERE, "formtexts.tsv"), encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line:
                continue
            name, prop, value = line.split("\t")
            texts.setdefault(name, []).append((prop, value.replace("\\n", "\n")))
    return texts


TEXTS = load_texts()
USED_TEXTS = set()

# Order in which retranslateUi sets the texts of one widget.
TEXT_ORDER = ["windowTitle", "toolTip", "accessibleName", "accessibleDescription", "title", "text"]

# ---------------------------------------------------------------------------------------------
# Property values (each returns the XML of the value element)


def v_str(s, notr=False):
    attr = ' notr="true"' if notr else ""
    if s == "":
        return "<string%s/>" % attr
    return "<string%s>%s</string>" % (attr, escape(s))


def v_bool(b):
    return "<bool>%s</bool>" % ("true" if b else "false")


def v_num(n):
    return "<number>%d</number>" % n


def v_size(w, h):
    return "<size><width>%d</width><height>%d</height></size>" % (w, h)


def v_enum(e):
    return "<enum>%s</enum>" % e


def v_set(s):
    return "<set>%s</set>" % s


class P:
    """One property: name, value XML, and whether it is a standard property (stdset)."""

    def __init__(self, name, value, stdset=True):
        self.name, self.value, self.stdset = name, value, stdset

    def xml(self, ind):
        std = "" if self.stdset else ' stdset="0"'
        return '%s<property name="%s"%s>%s</property>\n' % (ind, self.name, std, self.value)


def policy(h, v, hs=0, vs=0):
    return P("sizePolicy", '<sizepolicy hsizetype="%s" vsizetype="%s"><horstretch>%d</horstretch>'
             "<verstretch>%d</verstretch></sizepolicy>" % (h, v, hs, vs))


def minsize(w, h):
    return P("minimumSize", v_size(w, h))


def maxsize(w, h):
    return P("maximumSize", v_size(w, h))


def basesize(w, h):
    return P("baseSize", v_size(w, h))


def iconsize(w, h):
    return P("iconSize", v_size(w, h))


def font(pt=None, weight=None, family="Proxima Nova Rg", plain=False, strategy=None):
    """A fresh font with only the given attributes; weight is None, "normal" or "bold"; plain sets
    italic, underline and strike-out off explicitly."""
    x = "<font><family>%s</family>" % escape(family)
    if pt is not None:
        x += "<pointsize>%d</pointsize>" % pt
    if weight is not None:
        x += "<bold>%s</bold>" % ("true" if weight == "bold" else "false")
    if plain:
        x += "<italic>false</italic><underline>false</underline><strikeout>false</strikeout>"
    if strategy:
        x += "<stylestrategy>%s</stylestrategy>" % strategy
    return P("font", x + "</font>")


def hand():
    return P("cursor", "<cursorShape>PointingHandCursor</cursorShape>")


def style(s):
    return P("styleSheet", v_str(s, notr=True))


def pixmap(name):
    return P("pixmap", "<pixmap>:/images/Resources/%s</pixmap>" % name)


def align(a):
    return P("alignment", v_set(a))


def flag(name, b):
    return P(name, v_bool(b))


def num(name, n):
    return P(name, v_num(n))


def enum(name, e):
    return P(name, v_enum(e))


def frame_look(shape="NoFrame", shadow="Raised"):
    return [enum("frameShape", "QFrame::" + shape), enum("frameShadow", "QFrame::" + shadow)]


WRAP = flag("wordWrap", True)
SCALED = flag("scaledContents", True)
NOT_SCALED = flag("scaledContents", False)
CENTER = align("Qt::AlignCenter")
LEFT_VCENTER = align("Qt::AlignLeading|Qt::AlignLeft|Qt::AlignVCenter")
LEFT_TOP = align("Qt::AlignLeading|Qt::AlignLeft|Qt::AlignTop")
AUTODEFAULT = flag("autoDefault", True)
CLICKFOCUS = enum("focusPolicy", "Qt::ClickFocus")

# ---------------------------------------------------------------------------------------------
# Named styles


def grey(name, blank=True):
    return style("#%s%s{\nbackground-color: #d9d9d9;\n}" % (name, " " if blank else ""))


def white(name):
    return style("#%s {\nbackground-color: #ffffff;\n}" % name)


def image_style(picture, focus_picture=None, logo=False):
    first = ('QPushButton{\nbackground-image: url(":/images/Resources/%s");background-color: transparent;'
             "background-repeat: none; border:none;\n} \n" % picture)
    if logo:
        return first + 'QPushButton:pressed\n{ background-image: url(":/images/Resources/%s");}' % picture
    return first + ('QPushButton:focus\n{ background-image: url(":/images/Resources/%s");}\n'
                    'QPushButton:pressed\n{ background-image: url(":/images/Resources/%s");}'
                    % (focus_picture, focus_picture))


ARROW_STYLE = image_style("arrow.png", "arrow_onclick.png")
GREEN_STYLE = ("QPushButton{\nbackground-color: #B7BF10;background-repeat: none; border:none;color:black;\n} \n"
               "QPushButton:focus\n{ background-color: #D2D755;color:#636363;}\n"
               "QPushButton:pressed\n{ background-color: #D2D755;color:#636363;}")
GREEN_DISABLED_STYLE = ("QPushButton{\nbackground-color: #B7BF10;background-repeat: none; border:none;"
                        "color:black;\n}\nQPushButton:disabled{\nbackground-color: grey;color:lightGray\n}\n"
                        "QPushButton:focus\n{ background-color: #D2D755;color:#636363;}\n"
                        "QPushButton:pressed\n{ background-color: #D2D755;color:#636363;}")
GREEN_TEXT_STYLE = "color: #B7BF10;"
LINK_STYLE = ("QPushButton{\nbackground-color: #D9D9D9;background-repeat: none; border:none;color:blue;\n} \n"
              "QPushButton:focus\n{ background-color: #D9D9D9;color:blue;}\n"
              "QPushButton:pressed\n{ background-color: #D9D9D9;color:blue;}")
SCROLL_STYLE = ("QScrollArea {\nbackground-color: #d9d9d9;\n}\n"
                "QScrollArea > QWidget > QWidget {\nbackground-color: #d9d9d9;\n}")

# ---------------------------------------------------------------------------------------------
# Objects


class Node:
    """A widget, layout or spacer of the form, in creation order."""

    def __init__(self, kind, cls, name, props=(), layout=None, items=(), children=(), attrs=(),
                 group=None, combo_items=0):
        self.kind, self.cls, self.name = kind, cls, name
        self.props = list(props)
        self.layout = layout          # layout set on a widget
        self.items = list(items)      # (node, cell dict) of a layout
        self.children = list(children)  # widgets outside layouts (pages, scroll area contents)
        self.attrs = list(attrs)      # <attribute> elements (header settings)
        self.group = group            # button group of a radio button
        self.combo_items = combo_items


ALL_NAMES = []
SPACER_COUNT = [0]


def W(cls, name, *props, layout=None, children=(), attrs=(), group=None, combo_items=0):
    ALL_NAMES.append(name)
    return Node("widget", cls, name, props, layout=layout, children=children, attrs=attrs, group=group,
                combo_items=combo_items)


def _layout(cls, name, items, spacing=None, margins=None, hspacing=None, vspacing=None):
    ALL_NAMES.append(name)
    props = []
    if spacing is not None:
        props.append(num("spacing", spacing))
    if hspacing is not None:
        props.append(num("horizontalSpacing", hspacing))
    if vspacing is not None:
        props.append(num("verticalSpacing", vspacing))
    if margins is not None:
        for side, m in zip(("leftMargin", "topMargin", "rightMargin", "bottomMargin"), margins):
            if m != -1:
                props.append(num(side, m))
    norm = []
    for it in items:
        if isinstance(it, tuple):
            norm.append(it)
        else:
            norm.append((it, {}))
    return Node("layout", cls, name, props, items=norm)


def HB(name, *items, **kw):
    return _layout("QHBoxLayout", name, items, **kw)


def VB(name, *items, **kw):
    return _layout("QVBoxLayout", name, items, **kw)


def GR(name, *items, **kw):
    return _layout("QGridLayout", name, items, **kw)


def S(w, h, pol):
    """A spacer given as width x height and "horizontal/vertical" policies; one of them is Minimum."""
    hp, vp = pol.split("/")
    if vp == "Minimum" and hp != "Minimum":
        orient, size_type = "Qt::Horizontal", hp
    else:
        assert hp == "Minimum", pol
        orient, size_type = "Qt::Vertical", vp
    SPACER_COUNT[0] += 1
    return Node("spacer", None, "spacer_%d" % SPACER_COUNT[0],
                [enum("orientation", orient), enum("sizeType", "QSizePolicy::" + size_type),
                 P("sizeHint", v_size(w, h), stdset=False)])


def HS(w=40, h=20):
    return S(w, h, "Expanding/Minimum")


def VS(w, h, pol="Minimum/Expanding"):
    return S(w, h, pol)


def cell(node, row, col, rowspan=1, colspan=1, alignment=None):
    d = {"row": row, "column": col, "rowspan": rowspan, "colspan": colspan}
    if alignment:
        d["alignment"] = alignment
    return (node, d)


def at(node, alignment):
    return (node, {"alignment": alignment})


# ---------------------------------------------------------------------------------------------
# Widget patterns


def label(name, *props):
    return W("QLabel", name, *props)


def picture(name, pic, *props):
    """A picture label; retranslateUi gives it an empty text, which keeps its pixmap."""
    return W("QLabel", name, *props, pixmap(pic), P("text", v_str("")))


def green(name, pol=("Fixed", "Fixed"), size=(74, 41), icon=True, cursor=True, disabled_state=False,
          extra=()):
    props = []
    if pol:
        props.append(policy(*pol))
    props.append(minsize(*size))
    props.append(font(14, "bold"))
    if cursor:
        props.append(hand())
    props.append(style(GREEN_DISABLED_STYLE if disabled_state else GREEN_STYLE))
    if icon:
        props.append(iconsize(72, 39))
    props.append(AUTODEFAULT)
    props.extend(extra)
    return W("QPushButton", name, *props)


def arrow(name, cursor=True, checkable=True, flat=None):
    props = [policy("Fixed", "Fixed"), minsize(41, 41)]
    if cursor:
        props.append(hand())
    props += [style(ARROW_STYLE), iconsize(39, 39)]
    if checkable:
        props.append(flag("checkable", False))
    props.append(AUTODEFAULT)
    if flat is not None:
        props.append(flag("flat", flat))
    props.append(P("text", v_str("")))
    return W("QPushButton", name, *props)


def button_row(name, *buttons, spacer=(40, 20), margins=(-1, -1, 5, 5), spacing=None):
    return HB(name, HS(*spacer), *buttons, margins=margins, spacing=spacing)


def line_edit(name, *props):
    return W("QLineEdit", name, flag("enabled", True), *props)


# ---------------------------------------------------------------------------------------------
# Writing


def write_node(out, node, ind, cellattrs=None):
    attr = ""
    if cellattrs:
        for k in ("row", "column", "rowspan", "colspan", "alignment"):
            if k in cellattrs:
                attr += " %s=%s" % (k, quoteattr(str(cellattrs[k])))
    if cellattrs is not None:
        out.append("%s<item%s>\n" % (ind, attr))
        ind += " "
    if node.kind == "spacer":
        out.append('%s<spacer name="%s">\n' % (ind, node.name))
        for p in node.props:
            out.append(p.xml(ind + " "))
        out.append("%s</spacer>\n" % ind)
    elif node.kind == "layout":
        out.append('%s<layout class="%s" name="%s">\n' % (ind, node.cls, node.name))
        for p in node.props:
            out.append(p.xml(ind + " "))
        for child, c in node.items:
            write_node(out, child, ind + " ", c)
        out.append("%s</layout>\n" % ind)
    else:
        out.append('%s<widget class="%s" name="%s">\n' % (ind, node.cls, node.name))
        if node.group:
            out.append('%s <attribute name="buttonGroup"><string notr="true">%s</string></attribute>\n'
                       % (ind, node.group))
        for a in node.attrs:
            out.append(ind + " " + a + "\n")
        props = list(node.props)
        texts = TEXTS.get(node.name, [])
        items = {}
        for prop, value in texts:
            if prop.startswith("item"):
                items[int(prop[4:])] = value
        for prop in TEXT_ORDER:
            for tp, value in texts:
                if tp == prop:
                    props = [p for p in props if p.name != prop]
                    props.append(P(prop, v_str(value)))
        if texts:
            USED_TEXTS.add(node.name)
        for p in props:
            out.append(p.xml(ind + " "))
        for i in range(node.combo_items):
            out.append('%s <item><property name="text">%s</property></item>\n' % (ind, v_str(items.get(i, ""))))
        if node.layout:
            write_node(out, node.layout, ind + " ")
        for child in node.children:
            write_node(out, child, ind + " ")
        out.append("%s</widget>\n" % ind)
    if cellattrs is not None:
        out.append("%s</item>\n" % ind[:-1])


# ---------------------------------------------------------------------------------------------
# The pages

def page(name, *props, layout):
    return W("QWidget", name, *props, layout=layout)


def header(name, pt=20, weight=None, extra=()):
    return label(name, policy("MinimumExpanding", "Preferred"), minsize(700, 0), font(pt, weight), *extra, WRAP)


def prompt_picture(name, pic):
    return picture(name, pic, policy("Fixed", "Fixed"), minsize(152, 152), basesize(152, 152), CENTER)


# Menu tiles ----------------------------------------------------------------------------------


def main_tile(frame, grid, rows, icon, pic, caption, button, frame_extra=(), grid_kw=None, cap_spacers=(40, 40),
              arrow_row_kw=None, flat=None):
    r0, r1, r2 = rows
    return W("QFrame", frame, policy("Fixed", "Fixed"), minsize(239, 281), hand(), *frame_extra, white(frame),
             *frame_look(),
             layout=GR(grid,
                       cell(HB(r0, HS(), picture(icon, pic, policy("Fixed", "Fixed"), minsize(93, 86), CENTER), HS()), 0, 0),
                       cell(HB(r1, HS(cap_spacers[0], 20),
                               label(caption, policy("MinimumExpanding", "Preferred"), minsize(0, 100), font(17, "bold"),
                                     SCALED, CENTER, WRAP),
                               HS(cap_spacers[1], 20)), 1, 0),
                       cell(HB(r2, HS(), arrow(button, cursor=False, flat=flat), **(arrow_row_kw or {})), 2, 0),
                       **(grid_kw or {"margins": (-1, 23, -1, -1)})))


def main_menu_page():
    return page("mainMenuPage", grey("mainMenuPage"), layout=VB(
        "verticalLayout_3",
        VS(20, 15, "Minimum/Maximum"),
        HB("horizontalLayout_43",
           HS(),
           main_tile("frameUpdateFirmware", "gridLayout_6",
                     ("horizontalLayout_17", "horizontalLayout_18", "horizontalLayout_14"),
                     "labelUpdateFirmwareIcon", "main_firmware.png", "labelUpdateFirmware", "pushButtonUpdateFirmware",
                     frame_extra=(font(), num("lineWidth", 0)), grid_kw={"margins": (12, 23, 12, -1)}, flat=False),
           main_tile("frameUploadResults", "gridLayout_5",
                     ("horizontalLayout_16", "horizontalLayout_15", "horizontalLayout_13"),
                     "labelUploadResultsIcon", "main_upload.png", "labelUploadResults", "pushButtonUploadResults",
                     cap_spacers=(18, 14)),
           main_tile("frameMaintenance", "gridLayout_4",
                     ("horizontalLayout_11", "horizontalLayout_12", "horizontalLayout_10"),
                     "labelMaintenanceIcon", "main_settings.png", "labelMaintenance", "pushButtonMaintenance",
                     grid_kw={"margins": (-1, 23, -1, -1), "vspacing": 6}, cap_spacers=(26, 26),
                     arrow_row_kw={"spacing": 0, "margins": (-1, -1, -1, 0)}),
           HS(),
           spacing=10, margins=(0, -1, 0, -1)),
        VS(20, 15, "Minimum/Maximum"),
        margins=(0, -1, 0, -1)))


def grey_tile(frame, grid, rows, icon, pic, caption, button, frame_pol=("Fixed", "Fixed"), frame_min=(219, 238),
              icon_props=(), cap_props=(), spacers=((40, 40), (40, 40), 40), grid_kw=None, flat=None,
              frame_extra=()):
    r0, r1, r2 = rows
    (a0, b0), (a1, b1), a2 = spacers
    return W("QFrame", frame, policy(*frame_pol), minsize(*frame_min), *frame_extra, hand(), grey(frame), *frame_look(),
             layout=GR(grid,
                       cell(HB(r0, HS(a0, 20),
                               picture(icon, pic, policy("Fixed", "Fixed"), minsize(94, 103), CENTER, *icon_props),
                               HS(b0, 20)), 0, 0),
                       cell(HB(r1, HS(a1, 20), label(caption, *cap_props), HS(b1, 20)), 1, 0),
                       cell(HB(r2, HS(a2, 20), arrow(button, flat=flat)), 2, 0),
                       **(grid_kw or {})))


def update_firmware_page():
    cap = (font(20, "bold"), NOT_SCALED, CENTER, WRAP)
    kw = {"cap_props": cap, "grid_kw": {"margins": (-1, 23, -1, -1)}}
    return page("updateFirmwarePage", white("updateFirmwarePage"), layout=VB(
        "verticalLayout_5",
        VS(20, 0),
        HB("horizontalLayout_28", label("labelUpdateFirmwarePageHeader", policy("MinimumExpanding", "Preferred"),
                                        minsize(700, 0), font(20, "normal"), NOT_SCALED, WRAP),
           margins=(12, -1, -1, -1)),
        VS(20, 1),
        HB("horizontalLayout_30",
           grey_tile("frameUpdateKelm3", "gridLayout_9",
                     ("horizontalLayout_27", "horizontalLayout_26", "horizontalLayout_25"),
                     "labelUpdateKelm4Icon_2", "Kelm3_Kelm4.png", "labelUpdateKelm4_2", "pushButtonUpdateKelm3", **kw),
           grey_tile("frameUpdateKelm4", "gridLayout_8",
                     ("horizontalLayout_24", "horizontalLayout_23", "horizontalLayout_22"),
                     "labelUpdateKelm4Icon", "Kelm3_Kelm4.png", "labelUpdateKelm4", "pushButtonUpdateKelm4", **kw),
           grey_tile("frameUpdateKelm5", "gridLayout_7",
                     ("horizontalLayout_21", "horizontalLayout_20", "horizontalLayout_19"),
                     "labelUpdateKelm5Icon", "Kelm5.png", "labelUpdateKelm5", "pushButtonUpdateKelm5",
                     spacers=((40, 40), (26, 34), 40), **kw),
           spacing=22),
        VS(20, 0),
        button_row("horizontalLayout_29", green("pushButtonUpdatePageBack"), spacing=0, margins=(-1, -1, 8, 6))))


def maintenance_settings_page():
    def tile(frame, lay, rows, icon, pic, caption, button, cap_props, cap_spacer=13, icon_extra=(), frame_extra=(),
             flat=None):
        r0, r1, r2 = rows
        content = [HB(r0, HS(18, 20),
                      picture(icon, pic, policy("Fixed", "Fixed"), minsize(94, 103), CENTER, *icon_extra), HS(18, 20)),
                   HB(r1, HS(cap_spacer, 20), label(caption, *cap_props), HS(cap_spacer, 20)),
                   HB(r2, HS(18, 20), arrow(button, flat=flat))]
        if lay.startswith("vertical"):
            layout = VB(lay, *content)
        else:
            layout = GR(lay, *[cell(c, i, 0) for i, c in enumerate(content)])
        return W("QFrame", frame, policy("Fixed", "Fixed"), minsize(219, 250), *frame_extra, hand(), grey(frame),
                 *frame_look(), layout=layout)

    cap = (policy("MinimumExpanding", "Preferred"), font(16, "bold"), SCALED, CENTER, WRAP)
    return page("maintenanceSettingsPage", white("maintenanceSettingsPage"), layout=VB(
        "verticalLayout_83",
        VS(20, 30),
        HB("horizontalLayout_137",
           HS(13, 20),
           tile("frameManageResults", "verticalLayout_94",
                ("horizontalLayout_133", "horizontalLayout_136", "horizontalLayout_128"),
                "labelManageResultsIcon", "m_workouts.png", "labelManageResults", "pushButtonManageResults", cap,
                frame_extra=(maxsize(16777215, 250),), flat=False),
           tile("framePerformMaintenance", "gridLayout_22",
                ("horizontalLayout_132", "horizontalLayout_135", "horizontalLayout_129"),
                "labelPerformMaintenanceIcon", "m_monitor.png", "labelPerformMaintenance", "pushButtonPerformMaintenance",
                (policy("MinimumExpanding", "Preferred"), font(16, "bold"), NOT_SCALED, CENTER, WRAP)),
           tile("frameSettings", "gridLayout_21",
                ("horizontalLayout_131", "horizontalLayout_134", "horizontalLayout_130"),
                "labelSettingsIcon", "m_settings.png", "labelSettings", "pushButtonSettings",
                (policy("Preferred", "Preferred"), font(16, "bold"), NOT_SCALED, CENTER, WRAP), cap_spacer=5,
                icon_extra=(NOT_SCALED,)),
           HS(13, 20)),
        VS(20, 29),
        button_row("horizontalLayout_138", green("pushButtonMaintenancePageBack"))))


# Results source pages ------------------------------------------------------------------------


def upload_transfer_page():
    def tile(frame, grid, rows, icon, pic, caption, width, button, flat=None):
        return grey_tile(frame, grid, rows, icon, pic, caption, button, frame_pol=("Preferred", "Preferred"),
                         cap_props=(policy("MinimumExpanding", "Preferred"), minsize(width, 0), font(18, "bold"),
                                    SCALED, CENTER, WRAP),
                         spacers=((18, 18), (18, 18), 18), grid_kw={"margins": (-1, 23, -1, -1)}, flat=flat)

    return page("uploadTransferPage", white("uploadTransferPage"), layout=VB(
        "verticalLayout",
        VS(20, 2),
        HB("horizontalLayout_41", header("labelUploadTransferPageHeader"), margins=(12, -1, -1, -1)),
        VS(20, 3),
        HB("horizontalLayout_42",
           at(tile("frameUploadUSB", "gridLayout_12", ("horizontalLayout_40", "horizontalLayout_39", "horizontalLayout_38"),
                   "labelUploadUSBIcon", "upload_usb.png", "labelUploadUSB", 150, "pushButtonUploadUSB", flat=False),
              "Qt::AlignVCenter"),
           tile("frameUploadKelm5Memory", "gridLayout_11",
                ("horizontalLayout_37", "horizontalLayout_36", "horizontalLayout_35"),
                "labelUploadKelm5MemoryIcon", "Kelm5.png", "labelUploadKelm5Memory", 130, "pushButtonUploadKelm5Memory"),
           tile("frameUploadQuillet", "gridLayout_10", ("horizontalLayout_34", "horizontalLayout_33", "horizontalLayout_32"),
                "labelUploadQuilletIcon", "upload_quillet.png", "labelUploadQuillet", 130, "pushButtonUploadQuillet"),
           spacing=17, margins=(10, -1, 10, -1)),
        VS(20, 2),
        button_row("horizontalLayout_31", green("pushButtonUploadTransferPageBack", icon=False), spacer=(18, 20),
                   spacing=0, margins=(-1, -1, 11, 6)),
        margins=(0, -1, 0, -1)))


def prompt_page(name, lay, margins, a, hrow, hlabel, b, prow, plabel, pic, c, brow, back):
    return page(name, layout=VB(
        lay,
        VS(20, a),
        HB(hrow, header(hlabel), margins=(20, -1, -1, -1)),
        VS(20, b),
        HB(prow, HS(), prompt_picture(plabel, pic), HS()),
        VS(20, c),
        button_row(brow, green(back)),
        margins=margins))


def prompt_pages_4_to_7():
    return [
        prompt_page("uploadTransferFromUSBConnectDevicePage", "verticalLayout_6", (12, 2, -1, -1), 10,
                    "horizontalLayout_3", "labelTransferFromUSBPageHeader", 10, "horizontalLayout_2",
                    "labelFirmwareConnectivityKelm5USBIcon", "Firmware_Connectivity_Kelm5_usb.png", 10,
                    "horizontalLayout", "pushButtonTransferFromUSBPageBack"),
        prompt_page("uploadTransferFromCardReaderNoCardPage", "verticalLayout_7", None, 20,
                    "horizontalLayout_44", "labelUploadTransferFromCardReaderNoCardHeader", 21, "horizontalLayout_45",
                    "labelInsertQuilletIntoReaderIcon", "upload_insert_quillet_2.png", 15,
                    "horizontalLayout_9", "pushButtonUploadTransferFromCardReaderNoCardBack"),
        prompt_page("uploadTransferFromKelmNoCardPage", "verticalLayout_8", None, 21,
                    "horizontalLayout_47", "labelUploadTransferFromKelmNoCardHeader", 20, "horizontalLayout_48",
                    "labelInsertQuilletIntoKelmIcon", "upload_insert_Kelm3-4_quillet.png", 21,
                    "horizontalLayout_46", "pushButtonUploadTransferFromKelmNoCardBack"),
        prompt_page("uploadTransferFromKelm5Page", "verticalLayout_9", None, 24,
                    "horizontalLayout_50", "labelTransferFromKelm5PageHeader", 44, "horizontalLayout_51",
                    "labelFirmwareConnectivityKelm5Icon", "Firmware_Connectivity_Kelm5_cable.png", 37,
                    "horizontalLayout_49", "pushButtonTransferFromKelm5PageBack"),
    ]


def quillet_connect_page():
    return page("uploadTransferFromQuilletConnectDevicePage", layout=VB(
        "verticalLayout_26",
        VS(20, 34),
        HB("horizontalLayout_95", header("labelTransferFromQuilletPageHeader", 18, extra=(NOT_SCALED,))),
        VS(20, 33),
        HB("horizontalLayout_96",
           HS(20, 20),
           VB("verticalLayout_24",
              prompt_picture("labelFirmwareConnectivityQuilletIcon", "Firmware_Connectivity_Kelm3_4.png"),
              label("label_2", policy("MinimumExpanding", "Preferred"), font(16, "normal"),
                    align("Qt::AlignBottom|Qt::AlignLeading|Qt::AlignLeft"), WRAP)),
           label("label", font(20, "bold"), CENTER),
           VB("verticalLayout_25",
              prompt_picture("labelFirmwareConnectivityQuilletIcon_2", "upload_insert_quillet_1.png"),
              label("label_3", policy("MinimumExpanding", "Preferred"), font(16, "normal"), LEFT_VCENTER, WRAP)),
           HS(20, 20)),
        VS(20, 44),
        button_row("horizontalLayout_97", green("pushButtonTransferFromQuilletPageBack"))))


# Results destination pages -------------------------------------------------------------------


def dest_tile(frame, lay, rows, icon, pic, caption, cap_props, button, icon_margin=False, arrow_spacer=40):
    r0, r1, r2 = rows
    icon_row = HB(r0, HS(13, 20),
                  picture(icon, pic, policy("Fixed", "Fixed"), minsize(94, 103), CENTER,
                          *((num("margin", -18),) if icon_margin else ())),
                  HS(13, 20))
    cap = label(caption, *cap_props, font(18, "bold"), CENTER, WRAP)
    arrow_row = HB(r2, HS(arrow_spacer, 20), arrow(button, flat=False))
    if r1 is None:
        layout = VB(lay, icon_row, cap, arrow_row)
    else:
        layout = GR(lay, cell(icon_row, 0, 0), cell(HB(r1, HS(13, 20), cap, HS(13, 20)), 1, 0), cell(arrow_row, 2, 0))
    return W("QFrame", frame, policy("Fixed", "Fixed"), minsize(219, 238), hand(), grey(frame), *frame_look(),
             layout=layout)


def dest_page(name, lay, top, hrow, hmargins, hlabel, mid, trow, side, up, sheet, brow, bmargins, back):
    return page(name, layout=VB(
        lay,
        VS(20, top),
        HB(hrow, header(hlabel), margins=hmargins),
        VS(20, mid),
        HB(trow, HS(side, 20), up, sheet, HS(side, 20)),
        VS(20, top),
        HB(brow, HS(), green(back), margins=bmargins)))


def select_quillet_page():
    return dest_page(
        "selectUploadOrTransferFromQuilletPage", "verticalLayout_11", 7, "horizontalLayout_62", (20, -1, -1, -1),
        "labelSelectUploadOrTransferFromQuilletHeader", 7, "horizontalLayout_63", 40,
        dest_tile("frameUploadToLogbook", "gridLayout_3", ("horizontalLayout_60", "horizontalLayout_59", "horizontalLayout_58"),
                  "labelUploadQuilletToLogbookIcon", "upload_quillet_logbook.png", "labelUploadQuilletToLogbook",
                  (SCALED,), "pushButtonUploadQuilletToLogbookFromQuillet"),
        dest_tile("frameTransferToSpreadsheet", "gridLayout", ("horizontalLayout_57", "horizontalLayout_56", "horizontalLayout_55"),
                  "labelTransferToSpreadsheetIcon", "upload_quillet_sprdsht.png", "labelTransferToSpreadsheet",
                  (policy("MinimumExpanding", "Preferred"), minsize(160, 0), SCALED),
                  "pushButtonTransferToSpreadsheetFromQuillet"),
        "horizontalLayout_61", (-1, -1, 5, 5), "pushButtonSelectUploadOrTransferBack")


def select_kelm5_page():
    return dest_page(
        "selectUploadOrTransferFromKelm5Page", "verticalLayout_12", 3, "horizontalLayout_71", (20, -1, -1, -1),
        "labelSelectUploadOrTransferFromKelm5Header", 4, "horizontalLayout_72", 13,
        dest_tile("frameUploadToLogbookFromKelm5", "gridLayout_14",
                  ("horizontalLayout_70", "horizontalLayout_69", "horizontalLayout_68"),
                  "labelUploadQuilletToLogbookFromKelm5Icon", "upload_kelm_logbook.png",
                  "labelUploadQuilletToLogbookFromKelm5",
                  (policy("MinimumExpanding", "Preferred"), minsize(176, 0), NOT_SCALED),
                  "pushButtonUploadQuilletToLogbookFromKelm5", icon_margin=True),
        at(dest_tile("frameTransferToSpreadsheetFromKelm5", "gridLayout_13",
                     ("horizontalLayout_67", "horizontalLayout_66", "horizontalLayout_65"),
                     "labelTransferToSpreadsheetFromKelm5Icon", "upload_kelm_sprdsht.png",
                     "labelTransferToSpreadsheetFromKelm5",
                     (policy("MinimumExpanding", "Preferred"), minsize(160, 0), NOT_SCALED),
                     "pushButtonTransferToSpreadsheetFromKelm5", arrow_spacer=13), "Qt::AlignVCenter"),
        "horizontalLayout_64", (-1, -1, 5, 5), "pushButtonSelectUploadOrTransferFromKelm5Back")


def select_usb_page():
    return dest_page(
        "selectUploadOrTransferFromUSBPage", "verticalLayout_23", 11, "horizontalLayout_93", None,
        "labelSelectUploadOrTransferFromUSBHeader", 12, "horizontalLayout_94", 40,
        dest_tile("frameUploadToLogbookFromUSB", "verticalLayout_22", ("horizontalLayout_91", None, "horizontalLayout_89"),
                  "labelUploadQuilletToLogbookFromIcon", "upload_usb_logbook.png", "labelUploadQuilletToLogbookFromUSB",
                  (policy("MinimumExpanding", "Preferred"), NOT_SCALED), "pushButtonUploadQuilletToLogbookFromUSB",
                  icon_margin=True),
        dest_tile("frameTransferToSpreadsheetFromUSB", "verticalLayout_21", ("horizontalLayout_90", None, "horizontalLayout_88"),
                  "labelTransferToSpreadsheetFromUSBIcon", "upload_usb_sprdsht.png", "labelTransferToSpreadsheetFromUSB",
                  (policy("MinimumExpanding", "Preferred"), NOT_SCALED), "pushButtonTransferToSpreadsheetFromUSB"),
        "horizontalLayout_92", None, "pushButtonSelectUploadOrTransferFromUSBBack")


# Spreadsheet export pages --------------------------------------------------------------------


def sheet_page(v):
    title = label(v["title"], *v["title_props"], font(18, "bold"), *((WRAP,) if v.get("title_wrap") else ()))
    intro = label(v["intro"], policy("MinimumExpanding", "Preferred"), minsize(*v["intro_min"]), font(16), SCALED,
                  *v.get("intro_align", ()), WRAP)
    prompt = label(v["prompt"], *v["prompt_props"], font(16, "normal"), v["prompt_scaled"], LEFT_VCENTER, WRAP)
    edit = line_edit(v["edit"], font(16, "normal", plain=True), CLICKFOCUS,
                     *((flag("readOnly", False),) if v.get("edit_ro") else ()))
    check = W("QCheckBox", v["check"], flag("enabled", True), *v.get("check_props", ()), font(16),
              enum("focusPolicy", "Qt::TabFocus"))
    frame = W("QFrame", v["frame"], policy(*v["frame_pol"]), minsize(500, 150), hand(), grey(v["frame"]),
              *frame_look(),
              layout=GR(v["grid"], cell(prompt, 0, 0, 1, 2),
                        cell(green(v["browse"], pol=("MinimumExpanding", "Fixed")), 1, 0),
                        cell(edit, 1, 1), cell(check, 2, 1)))
    return page(v["page"], layout=VB(
        v["vb"],
        HB(v["title_row"], title),
        HB(v["intro_row"], picture(v["icon"], v["pic"], policy("Fixed", "Fixed"), minsize(94, 103), CENTER), intro),
        HB(v["frame_row"], HS(v["side"], 20), frame, HS(v["side"], 20)),
        VS(20, v["gap"]),
        button_row(v["brow"], green(v["back"]), green(v["ok"]))))


def sheet_kelm5_page():
    return sheet_page(dict(
        page="transferToSpreadsheetFromKelm5SelectFilePage", vb="verticalLayout_13", title_row="horizontalLayout_75",
        title="labelTransferToSpreadsheetFromKelm5Header",
        title_props=(policy("MinimumExpanding", "Preferred"), minsize(600, 0)), title_wrap=True,
        intro_row="horizontalLayout_74", icon="labelTransferToSpreadsheetFromKelm5Icon_2", pic="upload_kelm_sprdsht.png",
        intro="labelTransferToSpreadsheetFromKelm5Header_2", intro_min=(500, 0), intro_align=(LEFT_VCENTER,),
        frame_row="horizontalLayout_76", side=40, frame="frameTransferToSpreadsheetFromKelm5SelectFile",
        frame_pol=("MinimumExpanding", "Preferred"), grid="gridLayout_15",
        prompt="labelTransferToSpreadsheetFromKelm5_2",
        prompt_props=(policy("MinimumExpanding", "Preferred"), minsize(500, 0)), prompt_scaled=NOT_SCALED,
        browse="pushButtonSelectUploadOrTransferFromKelm5SelectFileBrowse", edit="dataCSVFilePathNameEditKelm5",
        edit_ro=True, check="autoOpenCheckBox", gap=11, brow="horizontalLayout_73",
        back="pushButtonSelectUploadOrTransferFromKelm5SelectFileBack",
        ok="pushButtonSelectUploadOrTransferFromKelm5SelectFileOk"))


def sheet_usb_page():
    return sheet_page(dict(
        page="transferToSpreadsheetFromUSBSelectFilePage", vb="verticalLayout_19", title_row="horizontalLayout_83",
        title="labelTransferToSpreadsheetFromUSBHeader_1", title_props=(minsize(500, 0),),
        intro_row="horizontalLayout_82", icon="labelTransferToSpreadsheetFromUSBIcon_2", pic="upload_usb_sprdsht.png",
        intro="labelTransferToSpreadsheetFromUSBHeader", intro_min=(600, 0),
        frame_row="horizontalLayout_81", side=40, frame="frameTransferToSpreadsheetFromUSBSelectFile",
        frame_pol=("Fixed", "Fixed"), grid="gridLayout_16", prompt="labelTransferToSpreadsheetFromUSB_2",
        prompt_props=(policy("MinimumExpanding", "Preferred"),), prompt_scaled=NOT_SCALED,
        browse="pushButtonSelectUploadOrTransferFromUSBSelectFileBrowse", edit="dataCSVFilePathNameEditUSB",
        edit_ro=True, check="autoOpenCheckBoxUSB", check_props=(policy("MinimumExpanding", "Fixed"),), gap=31,
        brow="horizontalLayout_80", back="pushButtonSelectUploadOrTransferFromUSBSelectFileBack",
        ok="pushButtonSelectUploadOrTransferFromUSBSelectFileOk"))


def sheet_quillet_page():
    return sheet_page(dict(
        page="transferToSpreadsheetFromQuilletSelectFilePage", vb="verticalLayout_20", title_row="horizontalLayout_87",
        title="labelTransferToSpreadsheetFromQuilletHeader",
        title_props=(policy("MinimumExpanding", "Preferred"), minsize(500, 0)),
        intro_row="horizontalLayout_86", icon="labelTransferToSpreadsheetFromQuilletIcon", pic="upload_quillet_sprdsht.png",
        intro="labelTransferToSpreadsheetFromQuilletHeader_2", intro_min=(600, 0),
        frame_row="horizontalLayout_85", side=26, frame="frameTransferToSpreadsheetFromQuilletSelectFile",
        frame_pol=("Fixed", "Fixed"), grid="gridLayout_17", prompt="labelTransferToSpreadsheetFromQuillet",
        prompt_props=(), prompt_scaled=SCALED,
        browse="pushButtonSelectUploadOrTransferFromQuilletSelectFileBrowse", edit="dataCSVFilePathNameEditQuillet",
        check="autoOpenCheckBox_2", gap=31, brow="horizontalLayout_84",
        back="pushButtonSelectUploadOrTransferFromQuilletSelectFileBack",
        ok="pushButtonSelectUploadOrTransferFromQuilletSelectFileOk"))


# Results management pages --------------------------------------------------------------------


def path_field(name):
    return line_edit(name, policy("Expanding", "Fixed", 1, 0), font(16, "normal", plain=True), CLICKFOCUS)


def file_panel(frame, grid, prompt, edit, browse):
    return W("QFrame", frame, policy("Fixed", "Fixed"), minsize(500, 150), hand(), grey(frame, blank=False),
             *frame_look(),
             layout=GR(grid,
                       cell(label(prompt, font(16, "normal"), SCALED, LEFT_VCENTER, WRAP), 0, 0, 1, 2),
                       cell(path_field(edit), 1, 1),
                       cell(green(browse, pol=("MinimumExpanding", "Fixed")), 1, 0)))


def backup_header(name):
    return label(name, policy("MinimumExpanding", "Preferred"), minsize(500, 0), font(18, "bold"))


def backup_explanation(name):
    return label(name, policy("MinimumExpanding", "Preferred"), minsize(600, 0), font(16), SCALED, WRAP)


def make_backup_page():
    return page("makeBackupSelectFilePage", layout=VB(
        "verticalLayout_98",
        backup_header("labelMakeBackupHeader"),
        backup_explanation("labelMakeBackupHeader2"),
        HB("horizontalLayout_179", HS(26, 20),
           file_panel("frameMakeBackupSelectFile", "gridLayout_40", "labelMakeBackupBrowseText",
                      "backupFileSavePathNameEdit", "pushButtonMakeBackupSelectFileBrowse"),
           HS(26, 20)),
        VS(20, 40, "Minimum/Fixed"),
        HB("horizontalLayout_178", HS(), green("pushButtonMakeBackupSelectFileBack"),
           green("pushButtonMakeBackupSelectFileOk"))))


def date(name, y, m, d):
    return P(name, "<date><year>%d</year><month>%d</month><day>%d</day></date>" % (y, m, d))


def delete_page():
    group_box = W("QGroupBox", "deleteWorkoutsButtonGroup", font(12), layout=GR(
        "gridLayout_43",
        cell(W("QRadioButton", "deleteAllWorkoutsRadioButton", font(10), group="buttonGroup"), 0, 0),
        cell(W("QRadioButton", "deleteAllWorkoutsBeforeDateRadioButton", font(10), flag("checked", True),
               group="buttonGroup"), 1, 0),
        cell(W("QDateEdit", "deleteDateEditBox", font(10), date("minimumDate", 1990, 1, 1), flag("calendarPopup", True),
               date("date", 2016, 1, 1)), 1, 1),
        cell(HS(128, 20), 1, 2)))
    panel = W("QFrame", "frameDeleteWorkoutsSelectRange", policy("Fixed", "Fixed"), minsize(500, 150), hand(),
              grey("frameDeleteWorkoutsSelectRange", blank=False), *frame_look(),
              layout=GR("gridLayout_44",
                        cell(label("labelMakeBackupBrowseText_2", font(14, "normal"), SCALED, LEFT_VCENTER, WRAP),
                             0, 0, 1, 2),
                        cell(W("QComboBox", "deleteWorkoutsUserComboBox"), 1, 0),
                        cell(VS(20, 18), 2, 1),
                        cell(group_box, 3, 0, 1, 2)))
    return page("deleteWorkoutsSelectRangePage", layout=GR(
        "gridLayout_45",
        cell(HB("horizontalLayout_183", HS(), panel, HS()), 3, 0, 1, 3),
        cell(HB("horizontalLayout_182", HS(), green("pushButtonDeleteWorkoutsBack"), green("pushButtonDeleteWorkoutsOk")),
             5, 2),
        cell(VS(20, 33), 4, 0),
        cell(VS(20, 22), 2, 0),
        cell(label("labelDeleteWorkoutsHeader2", policy("MinimumExpanding", "Preferred"), minsize(600, 80), font(16),
                   SCALED, WRAP), 1, 0, 1, 3),
        cell(backup_header("labelDeleteWorkoutsHeader"), 0, 0, 1, 3),
        cell(label("deleteWorkoutsPressOkToContinueLabel", font(14)), 4, 1, 1, 2)))


def restore_page():
    return page("restoreFromBackupPage", layout=GR(
        "gridLayout_42",
        cell(backup_header("labelRestoreFromBackupHeader"), 0, 0),
        cell(backup_explanation("labelRestoreFromBackupHeader2"), 1, 0),
        cell(HB("horizontalLayout_181", HS(26, 20),
                file_panel("frameRestoreFromBackupSelectFile", "gridLayout_41", "labelRestoreFromBackupBrowseText",
                           "restoreDataBackupFilePathNameEdit", "pushButtonRestoreFromBackupSelectFileBrowse"),
                HS(26, 20)), 2, 0),
        cell(HB("horizontalLayout_180", HS(), green("pushButtonRestoreFromBackupSelectFileBack"),
                green("pushButtonRestoreFromBackupSelectFileOk")), 3, 0)))


def manage_results_page():
    def tile(frame, grid, title, desc, button, title_policy):
        return W("QFrame", frame, policy("Fixed", "Fixed"), minsize(365, 136), hand(), grey(frame), *frame_look(),
                 layout=GR(grid,
                           cell(label(title, *((policy("Preferred", "Fixed"),) if title_policy else ()),
                                      minsize(240, 40), font(13, "bold"), SCALED, LEFT_VCENTER, WRAP), 0, 0),
                           cell(label(desc, font(12, "normal"), SCALED, LEFT_VCENTER, WRAP), 1, 0),
                           cell(arrow(button), 1, 1)))

    return page("manageResultsPage", layout=GR(
        "gridLayout_39",
        cell(VS(20, 36, "Minimum/Preferred"), 0, 0),
        cell(label("labelManageStoredResultsPageHeader", font(20, "normal")), 1, 0, 1, 2),
        cell(tile("frameManageResultsRepairData", "gridLayout_37", "labelRepairDataTitle", "labelRepairData",
                  "pushButtonRepairData", True), 2, 0),
        cell(tile("frameManageResultsMakeBackup", "gridLayout_38", "labelMakeBackupTitle", "labelMakeBackup",
                  "pushButtonMakeBackup", True), 2, 1),
        cell(tile("frameManageResultsDeleteResults", "gridLayout_36", "labelDeleteResultsTitle", "labelDeleteResults",
                  "pushButtonDeleteResults", False), 3, 0),
        cell(tile("frameManageResultsRestoreData", "gridLayout_35", "labelRestoreDataTitle", "labelRestoreData",
                  "pushButtonRestoreData", False), 3, 1),
        cell(HB("horizontalLayout_177", HS(), green("pushButtonManageResultsMenuPageBack")), 4, 1)))


# Data viewer page ----------------------------------------------------------------------------


def data_viewer_page():
    tree = W("CustomQTreeView", "workoutTreeView", font(12), flag("uniformRowHeights", True), attrs=[
        '<attribute name="headerCascadingSectionResizes"><bool>true</bool></attribute>',
        '<attribute name="headerMinimumSectionSize"><number>5</number></attribute>',
        '<attribute name="headerDefaultSectionSize"><number>10</number></attribute>',
        '<attribute name="headerShowSortIndicator" stdset="0"><bool>true</bool></attribute>'])
    # The status line shows text from the online logbook: it never opens links itself; the window
    # checks a link's scheme before it opens it (linkActivated).
    status = label("labelDataViewerStatus", minsize(200, 0), font(11), NOT_SCALED, LEFT_TOP, WRAP,
                   flag("openExternalLinks", False))
    return page("dataViewerPage", layout=GR(
        "gridLayout_20",
        cell(tree, 0, 0),
        cell(HB("horizontalLayout_127",
                VB("verticalLayout_82", label("label_4", minsize(200, 0), font(), WRAP), status),
                green("pushButtonDataViewUploadResults", pol=("Preferred", "Fixed"), size=(165, 41),
                      disabled_state=True),
                green("pushButtonOnlineLog", pol=None, size=(113, 41), icon=False, cursor=False),
                green("pushButtonDataViewerPrint", pol=("Preferred", "Fixed")),
                green("pushButtonDataViewerClose", pol=("Preferred", "Fixed"))), 1, 0)))


# Firmware pages ------------------------------------------------------------------------------

STEP_PICTURES = {"done": "firmware_menu_greencheck.png", "current": "firmware_menu_green.png",
                 "running": "firmware_menu_green_update.png", "tocome": "firmware_menu_gray.png"}
STEP_ICONS = ("labelConnectivityStatusIcon", "labelFirmwareStatusIcon", "labelUpdateStatusIcon",
              "labelUpdateCompleteStatusIcon")


def step_row(row, boxes, suffix, states, captions, caption_pt=10, row_spacing=30, box_spacing=2, row_margins=None,
             closing=(40, 20), box_margins=None, frame=None):
    columns = []
    for box, icon, state, caption in zip(boxes, STEP_ICONS, states, captions):
        if caption_pt == 10:
            cap_props = (font(10, "bold"), style(GREEN_TEXT_STYLE)) if state != "tocome" else (font(10, "normal"),)
        else:
            cap_props = (font(11, "normal"),) + ((style(GREEN_TEXT_STYLE),) if state != "tocome" else ())
        columns.append(VB(box,
                          picture(icon + suffix, STEP_PICTURES[state], font(16, "normal"), CENTER, WRAP),
                          label(caption, *cap_props, CENTER, WRAP),
                          spacing=box_spacing, margins=box_margins))
    if frame:
        # Only the progress page puts the four steps into a frame, which the window hides during a
        # machine conversion.
        middle = [W("QFrame", frame, *frame_look("NoFrame", "Plain"), layout=HB("horizontalLayout_118", *columns, spacing=20))]
    else:
        middle = columns
    return HB(row, HS(), *middle, HS(*closing), spacing=row_spacing, margins=row_margins)


def connect_kelm34_page():
    return page("updateFirmwareConnectKelm3Kelm4DevicePage", layout=VB(
        "verticalLayout_10",
        VS(20, 24),
        HB("horizontalLayout_52", header("labelTransferFromKelm5PageHeader_2"), margins=(20, -1, -1, -1)),
        VS(20, 41),
        HB("horizontalLayout_54", HS(),
           prompt_picture("labelFirmwareConnectivityKelm5Icon_2", "Firmware_Connectivity_Kelm3_4.png"), HS()),
        VS(20, 40),
        button_row("horizontalLayout_53", green("pushButtonUpdateFirmwareConnectKelm3Kelm4PageBack"))))


def user_name_page():
    prompt = dict(props=(policy("MinimumExpanding", "Preferred"), font(16), NOT_SCALED, WRAP))
    return page("updateUSBFirmwareEnterUserNamePage", layout=VB(
        "verticalLayout_18",
        step_row("horizontalLayout_77", ("verticalLayout_17", "verticalLayout_16", "verticalLayout_15", "verticalLayout_14"),
                 "_9", ("current", "tocome", "tocome", "tocome"), ("label_43", "label_40", "label_42", "label_41"),
                 row_spacing=None, box_spacing=None),
        VS(20, 25),
        label("labelEnterUserNamePrompt1", *prompt["props"]),
        VS(20, 20),
        HB("horizontalLayout_79",
           label("labelLogbookUserName", font(16), SCALED, align("Qt::AlignRight|Qt::AlignTrailing|Qt::AlignVCenter"),
                 WRAP),
           line_edit("logbookUserNameEdit", font(16, "normal", plain=True), CLICKFOCUS, num("maxLength", 6),
                     flag("readOnly", False)),
           green("pushButtonEnterUSBUserNameOk"),
           HS(),
           margins=(40, -1, -1, -1)),
        VS(20, 35),
        label("labelEnterUserNamePrompt2", *prompt["props"]),
        VS(20, 25),
        button_row("horizontalLayout_78", green("pushButtonEnterUSBUserNameBack"))))


def connect_kelm5_usb_page():
    return page("updateFirmwareConnectKelm5orUSBDevicePage", layout=VB(
        "verticalLayout_33",
        step_row("horizontalLayout_98", ("verticalLayout_27", "verticalLayout_28", "verticalLayout_29", "verticalLayout_30"),
                 "", ("current", "tocome", "tocome", "tocome"), ("label_8", "label_9", "label_10", "label_11")),
        VS(20, 23),
        HB("horizontalLayout_100",
           HS(14, 20),
           VB("verticalLayout_31",
              prompt_picture("labelKelm5ConnectivityIcon", "Firmware_Connectivity_Kelm5_cable.png"),
              label("label_5", font(16, "normal"), LEFT_VCENTER, WRAP)),
           label("label_6", font(20, "bold"), CENTER),
           VB("verticalLayout_32",
              prompt_picture("labelUSBConnectivityIcon", "Firmware_Connectivity_Kelm5_usb.png"),
              label("label_7", minsize(280, 0), font(16, "normal"), LEFT_VCENTER, WRAP),
              margins=(40, -1, -1, -1)),
           HS(14, 20),
           spacing=10, margins=(-1, -1, 0, -1)),
        VS(20, 22),
        button_row("horizontalLayout_99", green("pushButtonUpdateFirmwareConnectKelm5orUSBDeviceBack"), spacer=(14, 20))))


def panel(name, *props, layout, pol=("Fixed", "Fixed")):
    return W("QFrame", name, policy(*pol), *props, hand(), grey(name), *frame_look(), layout=layout)


def description(name, pol, size):
    return label(name, policy(*pol), minsize(*size), font(10, "normal"), NOT_SCALED,
                 align("Qt::AlignHCenter|Qt::AlignTop"), WRAP)


def whats_new(name):
    return label(name, CENTER)


def link_button(name, pol, size):
    return W("QPushButton", name, policy(*pol), minsize(*size), font(12, "bold"), hand(), style(LINK_STYLE),
             iconsize(72, 39), AUTODEFAULT)


def beta_title(name, extra=()):
    return label(name, policy("MinimumExpanding", "Preferred"), minsize(575, 0), *extra, font(9, "normal"), SCALED,
                 LEFT_VCENTER, WRAP)


def install_type_page():
    release = panel("frameInstallGeneralRelease", minsize(688, 71), layout=GR(
        "gridLayout_46",
        cell(VB("verticalLayout_38",
                HB("horizontalLayout_102", HS(18, 20), green("pushButtonUpdateReleaseFirmware", size=(220, 41)), HS()),
                description("labelKelm5ReleaseFirmwareDescription", ("MinimumExpanding", "Preferred"), (500, 0))), 0, 0),
        cell(VB("verticalLayout_39", VS(20, 28), whats_new("labelKelm5ReleaseWhatsNew")), 0, 1)))
    beta = panel("frameInstallBetaRelease", minsize(688, 70), maxsize(688, 16777215), layout=GR(
        "gridLayout_47",
        cell(HB("horizontalLayout_185", beta_title("labelKelm5BetaFirmwareDescriptionTitle", (maxsize(16777215, 30),)),
                HS(17, 20)), 0, 0),
        cell(VB("verticalLayout_40", VS(20, 18), whats_new("labelKelm5BetaWhatsNew")), 0, 1, 3, 1),
        cell(HB("horizontalLayout_174", HS(13, 20),
                description("labelKelm5BetaFirmwareDescription", ("MinimumExpanding", "Preferred"), (500, 0)),
                HS(17, 20)), 1, 0),
        cell(HB("horizontalLayout_103", HS(), link_button("pushButtonUpdateBetaFirmware", ("Preferred", "Fixed"), (200, 20)),
                HS()), 2, 0)))
    return page("updateFirmwareInstallTypeSelectPage", layout=GR(
        "gridLayout_48",
        cell(step_row("horizontalLayout_101",
                      ("verticalLayout_34", "verticalLayout_35", "verticalLayout_36", "verticalLayout_37"), "_2",
                      ("done", "current", "tocome", "tocome"), ("label_15", "label_13", "label_12", "label_14")),
             0, 0, 1, 2),
        cell(label("labelUpdateKelm5FirmwareHeader", font(14), SCALED, WRAP), 1, 0, 1, 2),
        cell(VS(20, 13, "Minimum/Fixed"), 2, 0),
        cell(release, 3, 0, 1, 2),
        cell(beta, 4, 0, 1, 2),
        cell(VS(20, 9, "Minimum/Fixed"), 5, 1),
        cell(button_row("horizontalLayout_104", green("pushButtonUpdateFirmwareSelectTypeBack")), 6, 0),
        vspacing=9))


def usb_install_type_page():
    release = panel("frameInstallGeneralRelease_3", minsize(700, 70), layout=GR(
        "gridLayout_49",
        cell(VB("verticalLayout_47",
                HB("horizontalLayout_105", S(80, 20, "Preferred/Minimum"),
                   green("pushButtonUpdateUSBReleaseFirmware", size=(220, 41)), S(40, 20, "Preferred/Minimum")),
                description("labelUSBReleaseFirmwareDescription", ("MinimumExpanding", "Preferred"), (300, 0))), 0, 0),
        cell(VB("verticalLayout_45", VS(20, 28), whats_new("labelUSBReleaseWhatsNew")), 0, 1)))
    beta = panel("frameInstallBetaRelease_2", minsize(700, 70), layout=GR(
        "gridLayout_50",
        cell(HB("horizontalLayout_187", beta_title("labelUSBBetaFirmwareDescriptionTitle"), HS(13, 20), spacing=2), 0, 0),
        cell(HB("horizontalLayout_186", S(40, 20, "Fixed/Minimum"),
                description("labelUSBBetaFirmwareDescription", ("Preferred", "Preferred"), (500, 0)),
                S(40, 20, "Fixed/Minimum")), 1, 0),
        cell(VB("verticalLayout_46", VS(20, 18), whats_new("labelUSBBetaWhatsNew")), 1, 1, 2, 1),
        cell(HB("horizontalLayout_106", HS(),
                link_button("pushButtonUpdateUSBBetaFirmware", ("Preferred", "Preferred"), (230, 20)), HS()), 2, 0)))
    return page("updateUSBFirmwareInstallTypeSelectPage", layout=VB(
        "verticalLayout_99",
        step_row("horizontalLayout_108", ("verticalLayout_41", "verticalLayout_42", "verticalLayout_43", "verticalLayout_44"),
                 "_6", ("done", "current", "tocome", "tocome"), ("label_30", "label_29", "label_28", "label_31")),
        label("labelUpdateUSBFirmwareHeader", font(14), SCALED, WRAP),
        VS(20, 13, "Minimum/Fixed"),
        release,
        beta,
        button_row("horizontalLayout_107", green("pushButtonUpdateUSBFirmwareSelectTypeBack")),
        VS(20, 18, "Minimum/Fixed")))


def usb_complete_page():
    def step_picture(name, pic, *extra):
        return picture(name, pic, *extra, font(10), LEFT_TOP, WRAP)

    def step_text(name):
        return label(name, font(10), LEFT_TOP, WRAP)

    return page("updateUSBFirmwareCompletePage", layout=VB(
        "verticalLayout_55",
        step_row("horizontalLayout_110", ("verticalLayout_48", "verticalLayout_49", "verticalLayout_50", "verticalLayout_51"),
                 "_7", ("done",) * 4, ("label_35", "label_33", "label_32", "label_34"), closing=(18, 20)),
        HB("horizontalLayout_111", label("labelUSBUpdateCompleteDescription", minsize(600, 0), font(14), WRAP)),
        label("labelUpdateUSBFirmwareHeader_2", font(14)),
        HB("horizontalLayout_112",
           HS(5, 20),
           VB("verticalLayout_52", step_picture("labelUpdateUSBFirmwareHeader_1", "USB_complete_step1.png"),
              step_text("labelUpdateUSBFirmwareHeader_3")),
           VB("verticalLayout_53", step_picture("labelUpdateUSBFirmwareHeader_4", "USB_complete_step2.png"),
              step_text("labelUpdateUSBFirmwareHeader_5")),
           VB("verticalLayout_54",
              step_picture("labelUpdateUSBFirmwareHeader_6", "USB_complete_step3.png", policy("Preferred", "Preferred"),
                           NOT_SCALED),
              step_text("labelUpdateUSBFirmwareHeader_7")),
           HS(5, 20)),
        HB("horizontalLayout_109", HS(18, 20), green("pushButtonUpdateCompleteOk_2"))))


def install_release_page():
    release = panel("frameInstallGeneralRelease_2", minsize(219, 100), pol=("Preferred", "Fixed"), layout=VB(
        "verticalLayout_60",
        HB("horizontalLayout_198",
           label("labelKelm5ReleaseFirmwareDescriptionTitle_2", font(16, "bold"), SCALED, LEFT_VCENTER, WRAP),
           whats_new("labelKelm5ReleaseWhatsNew_2"), spacing=20),
        label("labelKelm5ReleaseFirmwareDescription_2", font(12, "normal"), SCALED, LEFT_TOP, WRAP),
        HB("horizontalLayout_113", green("pushButtonUpdateReleaseFirmware_2", pol=("MinimumExpanding", "Fixed")), HS())))
    return page("updateFirmwareInstallReleasePage", layout=VB(
        "verticalLayout_61",
        step_row("horizontalLayout_116", ("verticalLayout_56", "verticalLayout_57", "verticalLayout_58", "verticalLayout_59"),
                 "_5", ("done", "current", "tocome", "tocome"), ("label_24", "label_27", "label_25", "label_26"),
                 row_margins=(-1, 10, -1, 10)),
        label("labelUpdateKelm5FirmwareHeader_2", font(14), NOT_SCALED, LEFT_VCENTER, WRAP, num("indent", 40)),
        HB("horizontalLayout_115", HS(), release, HS()),
        VS(20, 20, "Minimum/Preferred"),
        button_row("horizontalLayout_114", green("pushButtonUpdateFirmwareSelectTypeBack_2"))))


def status_frame(name, size, grid, pie):
    return W("QFrame", name, policy("Fixed", "Fixed"), minsize(*size), hand(), grey(name), *frame_look(),
             layout=GR(grid, cell(W("UpdateWidget", pie), 0, 0)))


def firmware_status_page():
    return page("updateFirmwareStatusPage", layout=VB(
        "verticalLayout_70",
        step_row("horizontalLayout_119", ("verticalLayout_62", "verticalLayout_63", "verticalLayout_64", "verticalLayout_65"),
                 "_3", ("done", "done", "running", "tocome"), ("label_17", "label_16", "label_18", "label_19"),
                 caption_pt=11, frame="frameUpdateFirmwareStatusIcons"),
        label("labelUpdateFirmwareHeader", font(14), LEFT_VCENTER, WRAP),
        HB("horizontalLayout_120", HS(13, 20),
           status_frame("frameUpdateFirmwareStatus", (640, 150), "gridLayout_18", "updateStatusWidget"), HS(13, 20)),
        HB("horizontalLayout_117",
           label("kelmInformationLabel", font(12), WRAP),
           HS(),
           label("updateKelmStatusTextLabel", font(12), CENTER, WRAP),
           HS(),
           green("pushButtonUpdateFirmwareStatusBack", extra=(flag("enabled", True),)),
           spacing=10)))


def usb_status_page():
    return page("updateUSBStatusPage", layout=VB(
        "verticalLayout_71",
        step_row("horizontalLayout_122", ("verticalLayout_66", "verticalLayout_67", "verticalLayout_68", "verticalLayout_69"),
                 "_8", ("done", "done", "running", "tocome"), ("label_38", "label_39", "label_36", "label_37"),
                 caption_pt=11, box_margins=(-1, -1, -1, 14)),
        label("labelUpdateFirmwareHeader_3", font(16), WRAP),
        HB("horizontalLayout_121", HS(18, 20),
           status_frame("frameUpdateFirmwareStatus_2", (600, 150), "gridLayout_19", "updateUSBStatusWidget"), HS(18, 20)),
        VS(20, 68, "Minimum/Preferred")))


def firmware_complete_page():
    return page("updateFirmwareCompletePage", layout=VB(
        "verticalLayout_76",
        step_row("horizontalLayout_124", ("verticalLayout_72", "verticalLayout_73", "verticalLayout_74", "verticalLayout_75"),
                 "_4", ("done",) * 4, ("label_23", "label_20", "label_22", "label_21"), caption_pt=11),
        label("labelUpdateCompleteHeader", minsize(0, 40), font(20, "bold"), WRAP, num("indent", 40)),
        label("labelUpdateCompleteDescription", minsize(0, 100), font(18), LEFT_TOP, WRAP, num("indent", 40)),
        VS(20, 109),
        button_row("horizontalLayout_123", green("pushButtonUpdateCompleteOk"))))


def up_to_date_page():
    return page("firmwareAlreadyUpToDatePage", layout=VB(
        "verticalLayout_81",
        step_row("horizontalLayout_125", ("verticalLayout_77", "verticalLayout_78", "verticalLayout_79", "verticalLayout_80"),
                 "_11", ("done",) * 4, ("label_57", "label_56", "label_55", "label_58"), caption_pt=11),
        VS(20, 75),
        label("labelAlreadyUpToDateDescription", minsize(0, 100), font(18), LEFT_TOP, WRAP),
        VS(20, 75),
        button_row("horizontalLayout_126", green("pushButtonFirmwareAlreadyUpToDateOk"))))


# Settings and advanced diagnostics -----------------------------------------------------------


def service(name):
    return W("QPushButton", name, font(10))


def combo(name):
    return W("QComboBox", name, font(10), combo_items=16)


def section_heading(name):
    return label(name, minsize(0, 30), font(16, "bold"), SCALED, LEFT_VCENTER, WRAP)


def settings_page():
    contents = W("QWidget", "scrollAreaWidgetContents",
                 P("geometry", "<rect><x>0</x><y>0</y><width>633</width><height>319</height></rect>"),
                 layout=GR("gridLayout_23",
                           cell(section_heading("labelMaintainMonitorSelectKelm4_3"), 0, 0),
                           cell(label("labelMaintainMonitorSelectKelm4_4", minsize(0, 60), font(12, "normal"), SCALED,
                                      LEFT_TOP, WRAP), 1, 0),
                           cell(HB("horizontalLayout_139", combo("languageComboBox"), HS()), 2, 0),
                           cell(VS(20, 1), 3, 0),
                           cell(section_heading("labelMaintainMonitorSelectKelm4_5"), 4, 0),
                           cell(HB("horizontalLayout_169", W("QCheckBox", "checkBoxUploadDiags"), HS()), 5, 0),
                           cell(HB("horizontalLayout_170", service("pushButtonAdvancedDiags"), HS()), 6, 0),
                           cell(VS(20, 19), 7, 0)))
    scroll = W("QScrollArea", "scrollAreaSettings", minsize(650, 250), style(SCROLL_STYLE),
               flag("widgetResizable", True), children=[contents])
    return page("settingsPage", layout=VB(
        "verticalLayout_85",
        label("labelMaintainMonitorSelectPageHeader_3", minsize(0, 40), font(20, "normal")),
        HB("horizontalLayout_141", HS(18, 20), scroll, HS(18, 20)),
        button_row("horizontalLayout_140", green("pushButtonSettingsOk"))))


def advanced_diags_page():
    frame_2 = W("QFrame", "frame_2", *frame_look("StyledPanel", "Raised"), layout=VB(
        "verticalLayout_96", service("saveAppDiagsButton"), service("readSPIDataLog"),
        service("clearSPIProgramOnlyButton"), VS(20, 263)))
    frame = W("QFrame", "frame", *frame_look("StyledPanel", "Raised"), layout=HB(
        "horizontalLayout_173",
        HS(20, 20),
        VB("verticalLayout_84",
           *[service(n) for n in ("readLogMemoryButton", "readFlashMemoryButton", "readRAMButton", "readSPILogButton",
                                  "readSPILogAllButton", "clearSPILogMemoryButton", "writeSPILogAllButton",
                                  "clearSPIImageButton", "readSPIBinaryAllButton")],
           HB("horizontalLayout_171",
              label("label_44", font(10), align("Qt::AlignRight|Qt::AlignTrailing|Qt::AlignVCenter")),
              combo("languageTypeComboBox"), HS()),
           spacing=4),
        HS(20, 20),
        margins=(-1, 1, -1, 1)))
    contents = W("QWidget", "scrollAreaWidgetContents_2",
                 P("geometry", "<rect><x>0</x><y>0</y><width>723</width><height>297</height></rect>"),
                 layout=GR("gridLayout_33", cell(frame_2, 0, 1), cell(frame, 0, 0),
                           cell(S(80, 20, "Fixed/Minimum"), 0, 2)))
    scroll = W("QScrollArea", "scrollAreaSettings_2", minsize(650, 250), style(SCROLL_STYLE),
               enum("verticalScrollBarPolicy", "Qt::ScrollBarAlwaysOff"),
               enum("horizontalScrollBarPolicy", "Qt::ScrollBarAlwaysOff"), flag("widgetResizable", True),
               children=[contents])
    return page("advancedDiagsPage", layout=GR(
        "gridLayout_34",
        cell(label("labelMaintainMonitorSelectPageHeader_4", minsize(0, 40), font(20, "normal")), 0, 0),
        cell(scroll, 1, 0),
        cell(button_row("horizontalLayout_172", green("pushButtonAdvancedDiagsOk")), 2, 0)))


# Monitor maintenance -------------------------------------------------------------------------


def maintain_select_page():
    def tile(frame, grid, rows, icon, pic, caption, button):
        return grey_tile(frame, grid, rows, icon, pic, caption, button,
                         cap_props=(font(20, "bold"), SCALED, CENTER, WRAP),
                         spacers=((13, 13), (13, 13), 13))

    return page("maintainMonitorSelectPage", layout=VB(
        "verticalLayout_86",
        VS(20, 12),
        label("labelMaintainMonitorSelectPageHeader", minsize(0, 40), font(20, "normal"), WRAP),
        HB("horizontalLayout_152",
           HS(6, 20),
           tile("frameMaintainMonitorSelectKelm3", "gridLayout_26",
                ("horizontalLayout_150", "horizontalLayout_149", "horizontalLayout_148"),
                "labelMaintainMonitorSelectKelm4Icon", "Kelm3_Kelm4.png", "labelMaintainMonitorSelectKelm4",
                "pushButtonMaintainMonitorSelectKelm3"),
           tile("frameMaintainMonitorSelectKelm4", "gridLayout_25",
                ("horizontalLayout_147", "horizontalLayout_146", "horizontalLayout_145"),
                "labelMaintainMonitorSelectKelm4Icon_2", "Kelm3_Kelm4.png", "labelMaintainMonitorSelectKelm4_2",
                "pushButtonMaintainMonitorSelectKelm4"),
           tile("frameMaintainMonitorSelectKelm5", "gridLayout_24",
                ("horizontalLayout_144", "horizontalLayout_143", "horizontalLayout_142"),
                "labelMaintainMonitorSelectKelm5Icon", "Kelm5.png", "labelMaintainMonitorSelectKelm5",
                "pushButtonMaintainMonitorSelectKelm5"),
           HS(6, 20)),
        VS(20, 11),
        button_row("horizontalLayout_151", green("pushButtonMaintainMonitorSelectPageBack"))))


def maintain_prompt_page(name, lay, top, hlabel, prow, plabel, pic, mid, brow, bmargins, back):
    return page(name, layout=VB(
        lay,
        VS(20, top, "Minimum/Preferred"),
        label(hlabel, minsize(0, 40), font(18)),
        HB(prow, HS(), prompt_picture(plabel, pic), HS()),
        VS(20, mid),
        HB(brow, HS(), green(back), margins=bmargins)))


def maintain_menu_page():
    def title(name):
        return label(name, minsize(240, 25), font(13, "bold"), SCALED, LEFT_VCENTER, WRAP)

    def desc(name):
        return label(name, font(12, "normal"), SCALED, LEFT_VCENTER, WRAP)

    def tile(frame, width, grid, *cells):
        return W("QFrame", frame, policy("Fixed", "Fixed"), minsize(width, 116), maxsize(352, 16777215), hand(),
                 grey(frame), *frame_look(), layout=GR(grid, *cells))

    password = HB("horizontalLayout_184",
                  label("label_45", font(10, "bold")),
                  # A password field masks its text at all times, also while it is being typed.
                  W("QLineEdit", "lineEditOptFirmwarePassword", font(10), enum("echoMode", "QLineEdit::Password")),
                  HS())
    return page("maintainMonitorMenuPage", layout=GR(
        "gridLayout_52",
        cell(label("labelMaintainMonitorSelectPageHeader_2", font(20, "normal")), 0, 1),
        cell(VS(20, 7, "Minimum/Preferred"), 0, 2),
        cell(tile("frameMaintainMonitorMenuConvertMonitor", 345, "gridLayout_27",
                  cell(title("labelConvertMonitorTitle"), 0, 0, 1, 2),
                  cell(desc("labelConvertMonitor"), 1, 0, 2, 1),
                  cell(arrow("pushButtonConvertMonitor"), 2, 1)), 1, 1),
        cell(tile("frameMaintainMonitorMenuFactoryReset", 345, "gridLayout_29",
                  cell(title("labelConvertMonitorTitle_4"), 0, 0),
                  cell(desc("labelConvertMonitor_4"), 1, 0, 1, 2),
                  cell(arrow("pushButtonFactoryReset"), 1, 2)), 1, 2, 1, 2),
        cell(HS(10, 20), 2, 0, 2, 1),
        cell(tile("frameMaintainMonitorMenuReloadFirmware", 352, "gridLayout_28",
                  cell(title("labelConvertMonitorTitle_2"), 0, 0, 1, 2),
                  cell(arrow("pushButtonReloadFirmware"), 2, 1),
                  cell(desc("labelConvertMonitor_2"), 1, 0, 2, 1)), 2, 1),
        cell(tile("frameMaintainMonitorMenuDiagnoseProblems", 345, "gridLayout_30",
                  cell(title("labelConvertMonitorTitle_5"), 0, 0),
                  cell(desc("labelConvertMonitor_5"), 1, 0, 2, 2),
                  cell(arrow("pushButtonDiagnoseProblems"), 2, 2)), 2, 2, 1, 2),
        cell(HS(10, 20), 2, 4, 2, 1),
        cell(tile("frameMaintainMonitorMenuLoadOptFirmware", 352, "gridLayout_31",
                  cell(title("labelConvertMonitorTitle_3"), 0, 0),
                  cell(password, 1, 0, 1, 2),
                  cell(desc("labelConvertMonitor_3"), 2, 0),
                  cell(arrow("pushButtonLoadOptFirmware"), 2, 1)), 3, 1, 2, 1),
        cell(HB("horizontalLayout_157", HS(13, 20), green("pushButtonMaintainMonitorMenuPageBack")), 4, 3)))


# Machine conversion --------------------------------------------------------------------------


def machine_tile(frame, vpol, lay, radio_row, pic_row, radio, pic_label, pic, checked=False, pic_spacing=None,
                 pic_spacers=((13, 20), (13, 20)), label_props=()):
    return W("QFrame", frame, policy("Fixed", vpol), minsize(165, 160), maxsize(165, 160), hand(),
             *frame_look("Box", "Sunken"),
             layout=VB(lay,
                       HB(radio_row, HS(13, 20),
                          W("QRadioButton", radio, font(16, family="Proxima Nova"),
                            *((flag("checked", True),) if checked else ()), group="buttonGroupMachineSelect"),
                          HS(13, 20)),
                       HB(pic_row, HS(*pic_spacers[0]), picture(pic_label, pic, *label_props), HS(*pic_spacers[1]),
                          spacing=pic_spacing),
                       spacing=0, margins=(-1, 8, -1, 8)))


def convert_page():
    tiles = [
        cell(machine_tile("frameConvertToSeries1", "Fixed", "verticalLayout_89", "horizontalLayout_159",
                          "horizontalLayout_160", "radioButtonConvertToSeries1", "label_95", "convert_series1.png",
                          pic_spacing=0), 0, 0),
        cell(machine_tile("frameConvertToSeries3", "Fixed", "verticalLayout_100", "horizontalLayout_163",
                          "horizontalLayout_164", "radioButtonConvertToSeries3", "label_97", "convert_series3.png"), 0, 1),
        cell(machine_tile("frameConvertToSeries5", "Fixed", "verticalLayout_102", "horizontalLayout_190",
                          "horizontalLayout_191", "radioButtonConvertToSeries5", "label_100", "convert_series5.png"), 0, 2),
        cell(machine_tile("frameConvertToNordane", "MinimumExpanding", "verticalLayout_104", "horizontalLayout_194",
                          "horizontalLayout_195", "radioButtonConvertToNordane", "label_102", "convert_nordane.png",
                          pic_spacers=((13, 6), (13, 5)),
                          label_props=(minsize(0, 0), maxsize(16777215, 83), NOT_SCALED)), 0, 3),
        cell(machine_tile("frameConvertToSeries2", "Fixed", "verticalLayout_90", "horizontalLayout_161",
                          "horizontalLayout_162", "radioButtonConvertToSeries2", "label_96", "convert_series2.png",
                          pic_spacing=0), 1, 0),
        cell(machine_tile("frameConvertToSeries4", "Expanding", "verticalLayout_101", "horizontalLayout_188",
                          "horizontalLayout_189", "radioButtonConvertToSeries4", "label_101", "convert_series4.png",
                          checked=True), 1, 1),
        cell(machine_tile("frameConvertToDynamic", "Fixed", "verticalLayout_103", "horizontalLayout_192",
                          "horizontalLayout_193", "radioButtonConvertToDynamic", "label_98", "convert_dynamic.png"), 1, 2),
        cell(machine_tile("frameConvertToBike_2", "MinimumExpanding", "verticalLayout_105", "horizontalLayout_196",
                          "horizontalLayout_197", "radioButtonConvertToBike", "label_103", "convert_bike.png",
                          label_props=(policy("Preferred", "Fixed"), minsize(0, 83), maxsize(91, 83), NOT_SCALED)), 1, 3),
    ]
    return page("convertMonitorPage", layout=GR(
        "gridLayout_51",
        cell(label("labelConvertMonitorHeader", font(18, "normal")), 0, 0),
        cell(GR("gridLayout_32", *tiles, vspacing=5, margins=(-1, 0, -1, 0)), 1, 0),
        cell(HB("horizontalLayout_158", HS(), green("pushButtonConvertMonitorPageBack"),
                green("pushButtonConvertMonitorPageOk"), spacing=10, margins=(-1, -1, 14, -1)), 2, 0),
        vspacing=4))


def conversion_complete_page():
    return page("monitorConversionCompletePage", layout=VB(
        "verticalLayout_91",
        VS(20, 13, "Minimum/Preferred"),
        label("labelMonitorConversionCompleteHeader", minsize(0, 40), font(20, "bold"), WRAP),
        label("labelMonitorConversionCompleteDescription", minsize(0, 40), font(18), LEFT_TOP, WRAP),
        label("labelMonitorConversionCompleteDescription_2", minsize(0, 80), font(18), LEFT_TOP, WRAP),
        VS(20, 120),
        button_row("horizontalLayout_165", green("pushButtonMonitorConversionCompleteOk"))))


def unable_to_convert_page():
    return page("unableToConvertMonitorPage", layout=VB(
        "verticalLayout_92",
        VS(20, 5, "Minimum/Preferred"),
        label("labelUnableToConvertMonitorHeader", minsize(0, 40), font(20, "bold"), WRAP),
        label("labelUnableToConvertMonitorDescription", minsize(0, 40), font(18), LEFT_TOP, WRAP),
        VS(20, 220),
        button_row("horizontalLayout_166", green("pushButtonUnableToConvertOk"))))


# Feedback and problem report -----------------------------------------------------------------


def contact_page(page_name, lay, title, purpose, notice, row, caption, field, text_caption, text_box, brow, back, send):
    items = [title]
    if purpose:
        items.append(label(purpose, policy("MinimumExpanding", "Preferred"), minsize(700, 0), font(13, "normal"),
                           NOT_SCALED, WRAP))
    items += [
        label(notice, policy("MinimumExpanding", "Preferred"), minsize(700, 0), font(12, "normal"), NOT_SCALED, WRAP),
        HB(row,
           label(caption, policy("MinimumExpanding", "Preferred"), minsize(200, 0), font(14, "normal"), NOT_SCALED,
                 LEFT_VCENTER, WRAP),
           line_edit(field, minsize(210, 0), font(16, "normal", plain=True), CLICKFOCUS),
           HS()),
        label(text_caption, policy("MinimumExpanding", "Preferred"), minsize(230, 0), font(14, "normal"), NOT_SCALED,
              LEFT_VCENTER, WRAP),
        W("QPlainTextEdit", text_box),
        HB(brow, HS(), green(back), green(send)),
    ]
    return page(page_name, layout=VB(lay, *items))


def feedback_page():
    return contact_page(
        "feedbackPage", "verticalLayout_95",
        label("labelTransferToSpreadsheetFromKelm5Header_3", policy("MinimumExpanding", "Preferred"), minsize(600, 0),
              font(18, "bold"), WRAP),
        "labelUpdateFirmwarePageHeader_2", "labelUpdateFirmwarePageHeader_3", "horizontalLayout_168",
        "labelUpdateFirmwarePageHeader_4", "feedbackEmailLineEdit", "emailCommentsHeader", "feedbackText",
        "horizontalLayout_167", "pushButtonFeedbackBack", "pushButtonFeedbackSend")


def diagnose_page():
    return contact_page(
        "diagnoseProblemsPage", "verticalLayout_97", label("labelDiagnoseProblemsHeader", font(18, "normal")),
        None, "labelDiagnoseProblemsHeader_2", "horizontalLayout_176", "labelDiagnoseProblemsHeader_3",
        "diagnoseProblemsEmailLineEdit", "emailCommentsHeader_2", "diagnoseProblemsCommentsText",
        "horizontalLayout_175", "pushButtonDiagnoseProblemsBack", "pushButtonDiagnoseProblemsSend")


def build_pages():
    """The 42 pages of stackedWidget, in index order."""
    return [
        main_menu_page(),                 # 0
        feedback_page(),                  # 1
        update_firmware_page(),           # 2
        upload_transfer_page(),           # 3
        *prompt_pages_4_to_7(),           # 4-7
        connect_kelm34_page(),            # 8
        select_quillet_page(),            # 9
        select_kelm5_page(),              # 10
        sheet_kelm5_page(),               # 11
        user_name_page(),                 # 12
        sheet_usb_page(),                 # 13
        sheet_quillet_page(),             # 14
        make_backup_page(),               # 15
        delete_page(),                    # 16
        restore_page(),                   # 17
        select_usb_page(),                # 18
        quillet_connect_page(),           # 19
        connect_kelm5_usb_page(),         # 20
        install_type_page(),              # 21
        usb_install_type_page(),          # 22
        usb_complete_page(),              # 23
        install_release_page(),           # 24
        firmware_status_page(),           # 25
        usb_status_page(),                # 26
        firmware_complete_page(),         # 27
        up_to_date_page(),                # 28
        data_viewer_page(),               # 29
        maintenance_settings_page(),      # 30
        settings_page(),                  # 31
        advanced_diags_page(),            # 32
        maintain_select_page(),           # 33
        maintain_prompt_page("maintainKelm5Page", "verticalLayout_87", 10, "labelTransferFromKelm5PageHeader_5",
                             "horizontalLayout_153", "labelFirmwareConnectivityKelm5Icon_5",
                             "Firmware_Connectivity_Kelm5_cable.png", 103, "horizontalLayout_154", None,
                             "pushButtonMaintainKelm5PageBack"),  # 34
        maintain_prompt_page("maintainKelm3Kelm4Page", "verticalLayout_88", 13, "labelTransferFromKelm5PageHeader_3",
                             "horizontalLayout_156", "labelFirmwareConnectivityKelm5Icon_3",
                             "Firmware_Connectivity_Kelm3_4.png", 96, "horizontalLayout_155", (-1, -1, 5, 5),
                             "pushButtonMaintainKelm3Kelm4PageBack"),  # 35
        maintain_menu_page(),             # 36
        convert_page(),                   # 37
        manage_results_page(),            # 38
        diagnose_page(),                  # 39
        conversion_complete_page(),       # 40
        unable_to_convert_page(),         # 41
    ]


def build_window():
    """The window's own settings, the frame around the pages and the bottom bar."""
    header = W("QFrame", "frameHeader", policy("Preferred", "Preferred"), minsize(0, 80), maxsize(16777215, 80),
               style(""), *frame_look("NoFrame", "Plain"), num("lineWidth", 0),
               layout=HB("horizontalLayout_7",
                         W("QFrame", "frameLeftSideHeader", policy("MinimumExpanding", "Fixed"), minsize(0, 80),
                           style("#frameLeftSideHeader {\n\tbackground-image: "
                                 "url(:/images/Resources/header_bkgrd_left.png);\n}"),
                           *frame_look("NoFrame", "Raised"), num("lineWidth", 0),
                           layout=HB("horizontalLayout_5",
                                     W("QPushButton", "pushButtonVxLogoHeader", policy("Fixed", "Fixed"),
                                       minsize(292, 27), hand(),
                                       style(image_style("velmarix_logo_header.png", logo=True)),
                                       iconsize(292, 27), flag("autoDefault", False), flag("flat", True),
                                       P("text", v_str(""))),
                                     HS(62, 20), spacing=0, margins=(17, 0, 0, 0))),
                         W("QFrame", "frameRightSideHeader", policy("Fixed", "Fixed"), minsize(176, 80),
                           maxsize(176, 80),
                           style("#frameRightSideHeader {\nbackground-image: "
                                 "url(:/images/Resources/header_bkgrd_right.png);\n}"),
                           *frame_look("NoFrame", "Raised"), num("lineWidth", 0),
                           layout=VB("verticalLayout_4",
                                     HB("horizontalLayout_6",
                                        HS(13, 4),
                                        label("labelConnectivityText", policy("MinimumExpanding", "Fixed"),
                                              minsize(160, 0), maxsize(220, 16777215), font(13, "bold"),
                                              num("midLineWidth", 1), align("Qt::AlignBottom|Qt::AlignHCenter"),
                                              WRAP),
                                        HS(13, 4), spacing=0, margins=(-1, 0, -1, -1)),
                                     # The header starts as "no devices connected": a two-line text
                                     # and the icons do not fit its 80 pixels together, and the
                                     # window never shows them together.
                                     HB("horizontalLayout_4",
                                        HS(13, 4),
                                        picture("labelConnectivityPCIcon", "connectivity_computer.png",
                                                policy("Fixed", "Preferred"),
                                                align("Qt::AlignRight|Qt::AlignTrailing|Qt::AlignVCenter"),
                                                flag("visible", False)),
                                        picture("labelConnectivitySourceIcon", "connectivity_Kelm5.png",
                                                policy("Fixed", "Preferred"),
                                                align("Qt::AlignLeading|Qt::AlignLeft|Qt::AlignVCenter"),
                                                flag("visible", False)),
                                        HS(13, 4), spacing=0),
                                     # Tight margins: one line of text over the tallest source
                                     # icon (45 pixels) must fit the header's 80 pixels.
                                     spacing=2, margins=(0, 3, 0, 2))),
                         spacing=0, margins=(0, 0, 0, 0)))

    bottom = HB("horizontalLayout_8",
                W("QPushButton", "pushButtonFeedback", policy("Fixed", "Fixed"), minsize(29, 29), hand(),
                  style(image_style("feedback.png", "feedback_onclick.png")), iconsize(27, 27), AUTODEFAULT,
                  flag("flat", False), P("text", v_str(""))),
                label("labelInformation_2", font(16), align("Qt::AlignLeading|Qt::AlignLeft|Qt::AlignVCenter")),
                HS(459, 20),
                label("labelInformation", font(16), align("Qt::AlignRight|Qt::AlignTrailing|Qt::AlignVCenter")),
                W("QPushButton", "pushButtonInformation", policy("Fixed", "Fixed"), minsize(29, 29), hand(),
                  style(image_style("info.png", "info_onclick.png")), iconsize(27, 27), AUTODEFAULT,
                  flag("flat", False), P("text", v_str(""))),
                spacing=11, margins=(0, -1, 0, 0))

    stack = W("QStackedWidget", "stackedWidget", policy("MinimumExpanding", "MinimumExpanding"), minsize(735, 200),
              maxsize(16777215, 16777215), P("sizeIncrement", v_size(0, 0)), CLICKFOCUS,
              enum("layoutDirection", "Qt::LeftToRight"), white("stackedWidget"), num("lineWidth", 0),
              num("currentIndex", 32), children=build_pages())

    main = W("QFrame", "frameMainWindow", policy("MinimumExpanding", "MinimumExpanding"), minsize(770, 400),
             maxsize(16777215, 16777215), flag("autoFillBackground", False), grey("frameMainWindow"),
             *frame_look("NoFrame", "Plain"),
             layout=VB("verticalLayout_2", stack, bottom, spacing=5))

    central = W("QWidget", "centralwidget", policy("MinimumExpanding", "MinimumExpanding"), minsize(775, 550),
                style(""),
                layout=VB("verticalLayout_93",
                          GR("gridLayout_2", cell(header, 0, 0), cell(main, 1, 0), vspacing=0,
                             margins=(-1, -1, -1, 0)),
                          spacing=0, margins=(0, 0, 0, 0)))

    window = W("QMainWindow", "VxUtilityMainWindow",
               P("geometry", "<rect><x>0</x><y>0</y><width>775</width><height>570</height></rect>"),
               policy("MinimumExpanding", "MinimumExpanding"), minsize(775, 570), maxsize(16777215, 16777215),
               font(family="Optima", strategy="PreferDefault"), flag("acceptDrops", True),
               P("windowIcon", "<iconset><normaloff>Images/vxdmgicon.icns</normaloff>Images/vxdmgicon.icns"
                               "</iconset>"),
               flag("autoFillBackground", False), style(""), children=[central])
    return window


TAB_ORDER = [
    "pushButtonVxLogoHeader", "pushButtonUpdateFirmware", "pushButtonUploadResults", "pushButtonMaintenance",
    "pushButtonInformation", "pushButtonUpdateKelm3", "pushButtonUpdateKelm4", "pushButtonUpdateKelm5",
    "pushButtonUpdatePageBack", "pushButtonUploadUSB", "pushButtonUploadKelm5Memory", "pushButtonUploadQuillet",
    "pushButtonUploadTransferPageBack", "pushButtonTransferFromUSBPageBack",
    "pushButtonUploadTransferFromCardReaderNoCardBack", "pushButtonUploadTransferFromKelmNoCardBack",
    "pushButtonTransferFromKelm5PageBack", "pushButtonUploadQuilletToLogbookFromQuillet",
    "pushButtonTransferToSpreadsheetFromQuillet", "pushButtonSelectUploadOrTransferBack",
    "pushButtonUploadQuilletToLogbookFromKelm5", "pushButtonTransferToSpreadsheetFromKelm5",
    "pushButtonSelectUploadOrTransferFromKelm5Back", "pushButtonSelectUploadOrTransferFromKelm5SelectFileBrowse",
    "dataCSVFilePathNameEditKelm5", "autoOpenCheckBox", "pushButtonSelectUploadOrTransferFromKelm5SelectFileBack",
    "pushButtonSelectUploadOrTransferFromKelm5SelectFileOk", "pushButtonUploadQuilletToLogbookFromUSB",
    "pushButtonTransferToSpreadsheetFromUSB", "pushButtonSelectUploadOrTransferFromUSBBack",
    "pushButtonTransferFromQuilletPageBack", "pushButtonManageResults", "pushButtonPerformMaintenance",
    "pushButtonSettings", "pushButtonMaintenancePageBack",
]

# Buttons whose default flag setupUi clears at its end (uic writes "default" after retranslateUi).
NOT_DEFAULT = [
    "pushButtonUpdateFirmware", "pushButtonUploadUSB", "pushButtonUploadQuilletToLogbookFromQuillet",
    "pushButtonTransferToSpreadsheetFromQuillet", "pushButtonUploadQuilletToLogbookFromKelm5",
    "pushButtonTransferToSpreadsheetFromKelm5", "pushButtonUploadQuilletToLogbookFromUSB",
    "pushButtonTransferToSpreadsheetFromUSB", "pushButtonManageResults",
]


def find(node, name):
    if node.name == name:
        return node
    subs = list(node.children) + ([node.layout] if node.layout else []) + [n for n, _ in node.items]
    for s in subs:
        r = find(s, name)
        if r:
            return r
    return None


def generate():
    window = build_window()
    for name in NOT_DEFAULT:
        find(window, name).props.append(flag("default", False))
    assert len(ALL_NAMES) == len(set(ALL_NAMES)), sorted(n for n in set(ALL_NAMES) if ALL_NAMES.count(n) > 1)
    out = ['<?xml version="1.0" encoding="UTF-8"?>\n', '<ui version="4.0">\n',
           " <class>VxUtilityMainWindow</class>\n"]
    write_node(out, window, " ")
    out.append(" <customwidgets>\n")
    out.append("  <customwidget>\n   <class>UpdateWidget</class>\n   <extends>QWidget</extends>\n"
               "   <header>updatewidget.h</header>\n   <container>1</container>\n  </customwidget>\n")
    out.append("  <customwidget>\n   <class>CustomQTreeView</class>\n   <extends>QTreeView</extends>\n"
               "   <header>customqtreeview.h</header>\n  </customwidget>\n")
    out.append(" </customwidgets>\n")
    out.append(" <tabstops>\n")
    for name in TAB_ORDER:
        assert name in ALL_NAMES, name
        out.append("  <tabstop>%s</tabstop>\n" % name)
    out.append(" </tabstops>\n <resources/>\n <connections/>\n")
    out.append(' <buttongroups>\n  <buttongroup name="buttonGroup"/>\n'
               '  <buttongroup name="buttonGroupMachineSelect"/>\n </buttongroups>\n')
    out.append("</ui>\n")
    unused = set(TEXTS) - USED_TEXTS
    assert not unused, "texts for objects the form does not have: %s" % sorted(unused)
    return "".join(out)


def main(argv):
    sys.path.insert(0, HERE)
    target = os.path.join(HERE, "vxutilitymainwindow.ui")
    text = generate()
    if len(argv) > 1 and argv[1] == "--check":
        path = argv[2] if len(argv) > 2 else target
        with open(path, encoding="utf-8") as f:
            if f.read() != text:
                sys.stderr.write("%s is not what genform.py writes; run genform.py\n" % path)
                return 1
        return 0
    if len(argv) > 1:
        target = argv[1]
    with open(target, "w", encoding="utf-8") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
