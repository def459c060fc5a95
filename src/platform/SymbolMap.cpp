#include "SymbolMap.h"

#include <QHash>

namespace {

// A plain hexagon outline: reads as "some icon" without suggesting a meaning.
constexpr char32_t kFallback = 0xF2D9; // hexagon-outline

// Symbol name -> glyph. Several names share a glyph where the font has no closer match.
const QHash<QString, char32_t> &table()
{
    static const QHash<QString, char32_t> map{
        {QStringLiteral("ant"), 0xF0E4},                      // bug
        {QStringLiteral("app"), 0xF614},                      // application
        {QStringLiteral("app.badge"), 0xF614},                // application
        {QStringLiteral("app.badge.checkmark"), 0xF614},      // application
        {QStringLiteral("app.badge.checkmark.fill"), 0xF614}, // application
        {QStringLiteral("app.dashed"), 0xF614},               // application
        {QStringLiteral("app.fill"), 0xF614},                 // application
        {QStringLiteral("apple.logo"), 0xF035},               // apple
        {QStringLiteral("appletv"), 0xF502},                  // television
        {QStringLiteral("applewatch"), 0xF589},               // watch
        {QStringLiteral("applewatch.side.right"), 0xF589},    // watch
        {QStringLiteral("archivebox"), 0xF03C},               // archive
        {QStringLiteral("arrow.clockwise"), 0xF450},          // refresh
        {QStringLiteral("arrow.clockwise.circle"), 0xF450},   // refresh
        {QStringLiteral("arrow.down.circle"), 0xF048},        // arrow-down-bold-circle-outline
        {QStringLiteral("arrow.down.circle.fill"), 0xF047},   // arrow-down-bold-circle
        {QStringLiteral("arrow.down.doc"), 0xF220},           // file-import
        {QStringLiteral("arrow.left.arrow.right.circle.fill"), 0xF4E1}, // swap-horizontal
        {QStringLiteral("arrow.right"), 0xF054},                        // arrow-right
        {QStringLiteral("arrow.right.circle.fill"), 0xF056},            // arrow-right-bold-circle
        {QStringLiteral("arrow.triangle.2.circlepath"), 0xF4E6},        // sync
        {QStringLiteral("arrow.up.circle"), 0xF060},      // arrow-up-bold-circle-outline
        {QStringLiteral("arrow.up.circle.fill"), 0xF05F}, // arrow-up-bold-circle
        {QStringLiteral("arrow.up.forward.app"), 0xF3CC}, // open-in-new
        {QStringLiteral("arrow.up.left.and.arrow.down.right"), 0xF616}, // arrow-expand
        {QStringLiteral("arrow.up.right"), 0xF05C},                     // arrow-top-right
        {QStringLiteral("arrow.uturn.backward"), 0xF54C},               // undo
        {QStringLiteral("arrow.uturn.backward.circle"), 0xF54D},        // undo-variant
        {QStringLiteral("bag"), 0xF49A},                                // shopping
        {QStringLiteral("battery.0"), 0xF08E},                          // battery-outline
        {QStringLiteral("battery.100"), 0xF079},                        // battery
        {QStringLiteral("battery.25"), 0xF07B},                         // battery-20
        {QStringLiteral("battery.50"), 0xF07E},                         // battery-50
        {QStringLiteral("battery.75"), 0xF080},                         // battery-70
        {QStringLiteral("bell.badge.fill"), 0xF09E},                    // bell-ring
        {QStringLiteral("bolt"), 0xF241},                               // flash
        {QStringLiteral("bolt.badge.clock"), 0xF152},                   // clock-fast
        {QStringLiteral("bolt.fill"), 0xF241},                          // flash
        {QStringLiteral("bolt.horizontal.circle"), 0xF241},             // flash
        {QStringLiteral("bolt.horizontal.circle.fill"), 0xF241},        // flash
        {QStringLiteral("book.closed"), 0xF0BA},                        // book
        {QStringLiteral("bookmark"), 0xF0C0},                           // bookmark
        {QStringLiteral("brain"), 0xF336},                              // lightbulb-outline
        {QStringLiteral("bubble.left.and.bubble.right.fill"), 0xF28C},  // forum
        {QStringLiteral("bubble.left.fill"), 0xF361},                   // message
        {QStringLiteral("cable.connector"), 0xF553},                    // usb
        {QStringLiteral("cable.connector.horizontal"), 0xF553},         // usb
        {QStringLiteral("calendar"), 0xF0ED},                           // calendar
        {QStringLiteral("calendar.badge.plus"), 0xF0F3},                // calendar-plus
        {QStringLiteral("camera.aperture"), 0xF104},                    // camera-iris
        {QStringLiteral("camera.fill"), 0xF100},                        // camera
        {QStringLiteral("camera.viewfinder"), 0xF101},                  // camera-enhance
        {QStringLiteral("chart.pie.fill"), 0xF12B},                     // chart-pie
        {QStringLiteral("checkmark"), 0xF12C},                          // check
        {QStringLiteral("checkmark.circle"), 0xF5E1},                   // check-circle-outline
        {QStringLiteral("checkmark.circle.fill"), 0xF5E0},              // check-circle
        {QStringLiteral("checkmark.seal"), 0xF47A},                     // seal
        {QStringLiteral("checkmark.seal.fill"), 0xF47A},                // seal
        {QStringLiteral("checkmark.shield"), 0xF565},                   // verified
        {QStringLiteral("checkmark.shield.fill"), 0xF565},              // verified
        {QStringLiteral("chevron.down"), 0xF140},                       // chevron-down
        {QStringLiteral("chevron.down.circle.fill"), 0xF04A},           // arrow-down-drop-circle
        {QStringLiteral("chevron.left"), 0xF141},                       // chevron-left
        {QStringLiteral("chevron.left.circle.fill"), 0xF052},           // arrow-left-drop-circle
        {QStringLiteral("chevron.right"), 0xF142},                      // chevron-right
        {QStringLiteral("chevron.right.circle.fill"), 0xF059},          // arrow-right-drop-circle
        {QStringLiteral("chevron.up"), 0xF143},                         // chevron-up
        {QStringLiteral("circle"), 0xF130},                   // checkbox-blank-circle-outline
        {QStringLiteral("circle.dashed"), 0xF556},            // vector-circle
        {QStringLiteral("circle.fill"), 0xF12F},              // checkbox-blank-circle
        {QStringLiteral("clock"), 0xF150},                    // clock
        {QStringLiteral("clock.arrow.2.circlepath"), 0xF2DA}, // history
        {QStringLiteral("clock.arrow.circlepath"), 0xF2DA},   // history
        {QStringLiteral("clock.badge.checkmark"), 0xF021},    // alarm-check
        {QStringLiteral("cpu"), 0xF61A},                      // chip
        {QStringLiteral("cpu.fill"), 0xF61A},                 // chip
        {QStringLiteral("cylinder.split.1x2"), 0xF1B8},       // database
        {QStringLiteral("doc"), 0xF224},                      // file-outline
        {QStringLiteral("doc.badge.gearshape"), 0xF219},      // file-document
        {QStringLiteral("doc.badge.plus"), 0xF39C},           // note-plus
        {QStringLiteral("doc.fill"), 0xF214},                 // file
        {QStringLiteral("doc.on.clipboard"), 0xF14E},         // clipboard-text
        {QStringLiteral("doc.on.doc"), 0xF18F},               // content-copy
        {QStringLiteral("doc.on.doc.fill"), 0xF18F},          // content-copy
        {QStringLiteral("doc.richtext"), 0xF21A},             // file-document-box
        {QStringLiteral("doc.text"), 0xF219},                 // file-document
        {QStringLiteral("doc.text.magnifyingglass"), 0xF21E}, // file-find
        {QStringLiteral("doc.viewfinder"), 0xF21E},           // file-find
        {QStringLiteral("eject"), 0xF1EA},                    // eject
        {QStringLiteral("envelope"), 0xF1EE},                 // email
        {QStringLiteral("exclamationmark.arrow.circlepath"), 0xF4E7},      // sync-alert
        {QStringLiteral("exclamationmark.circle"), 0xF5D6},                // alert-circle-outline
        {QStringLiteral("exclamationmark.circle.fill"), 0xF028},           // alert-circle
        {QStringLiteral("exclamationmark.octagon.fill"), 0xF029},          // alert-octagon
        {QStringLiteral("exclamationmark.shield.fill"), 0xF027},           // alert-box
        {QStringLiteral("exclamationmark.triangle"), 0xF02A},              // alert-outline
        {QStringLiteral("exclamationmark.triangle.fill"), 0xF026},         // alert
        {QStringLiteral("externaldrive"), 0xF2CA},                         // harddisk
        {QStringLiteral("externaldrive.badge.checkmark"), 0xF2CA},         // harddisk
        {QStringLiteral("externaldrive.badge.plus"), 0xF2CA},              // harddisk
        {QStringLiteral("externaldrive.badge.timemachine"), 0xF06F},       // backup-restore
        {QStringLiteral("externaldrive.badge.xmark"), 0xF2CA},             // harddisk
        {QStringLiteral("externaldrive.connected.to.line.below"), 0xF553}, // usb
        {QStringLiteral("externaldrive.fill"), 0xF2CA},                    // harddisk
        {QStringLiteral("externaldrive.fill.badge.exclamationmark"), 0xF1D1}, // disk-alert
        {QStringLiteral("externaldrive.fill.badge.person.crop"), 0xF2CA},     // harddisk
        {QStringLiteral("externaldrive.fill.badge.plus"), 0xF2CA},            // harddisk
        {QStringLiteral("eye"), 0xF208},                                      // eye
        {QStringLiteral("eye.slash"), 0xF209},                                // eye-off
        {QStringLiteral("eye.trianglebadge.exclamationmark"), 0xF5F9},        // incognito
        {QStringLiteral("eye.trianglebadge.exclamationmark.fill"), 0xF5F9},   // incognito
        {QStringLiteral("figure.run"), 0xF46E},                               // run
        {QStringLiteral("film"), 0xF230},                                     // filmstrip
        {QStringLiteral("flame"), 0xF238},                                    // fire
        {QStringLiteral("flame.fill"), 0xF238},                               // fire
        {QStringLiteral("folder"), 0xF256},                                   // folder-outline
        {QStringLiteral("folder.badge.gearshape"), 0xF24C},                   // folder-account
        {QStringLiteral("folder.badge.plus"), 0xF257},                        // folder-plus
        {QStringLiteral("folder.fill"), 0xF24B},                              // folder
        {QStringLiteral("folder.fill.badge.plus"), 0xF257},                   // folder-plus
        {QStringLiteral("gauge.with.dots.needle.67percent"), 0xF4C5},         // speedometer
        {QStringLiteral("gearshape"), 0xF493},                                // settings
        {QStringLiteral("gearshape.2"), 0xF493},                              // settings
        {QStringLiteral("gearshape.2.fill"), 0xF493},                         // settings
        {QStringLiteral("gearshape.fill"), 0xF493},                           // settings
        {QStringLiteral("globe"), 0xF1E7},                                    // earth
        {QStringLiteral("hammer"), 0xF29B},                                   // gavel
        {QStringLiteral("hammer.circle"), 0xF29B},                            // gavel
        {QStringLiteral("hammer.fill"), 0xF29B},                              // gavel
        {QStringLiteral("hand.raised"), 0xF2C7},                              // hand-pointing-right
        {QStringLiteral("hand.raised.fill"), 0xF2C7},                         // hand-pointing-right
        {QStringLiteral("hand.tap"), 0xF1B7},                                 // cursor-pointer
        {QStringLiteral("heart.fill"), 0xF2D1},                               // heart
        {QStringLiteral("heart.text.square"), 0xF5F6},                        // heart-pulse
        {QStringLiteral("heart.text.square.fill"), 0xF5F6},                   // heart-pulse
        {QStringLiteral("hourglass"), 0xF51F},                                // timer-sand
        {QStringLiteral("icloud"), 0xF15F},                                   // cloud
        {QStringLiteral("info"), 0xF64E},                                     // information-variant
        {QStringLiteral("info.circle"), 0xF2FD},                              // information-outline
        {QStringLiteral("info.circle.fill"), 0xF2FC},                         // information
        {QStringLiteral("internaldrive"), 0xF2CA},                            // harddisk
        {QStringLiteral("internaldrive.fill"), 0xF2CA},                       // harddisk
        {QStringLiteral("ipad"), 0xF4F8},                                     // tablet-ipad
        {QStringLiteral("iphone"), 0xF120},                                   // cellphone-iphone
        {QStringLiteral("iphone.gen3"), 0xF120},                              // cellphone-iphone
        {QStringLiteral("ladybug"), 0xF0E4},                                  // bug
        {QStringLiteral("ladybug.fill"), 0xF0E4},                             // bug
        {QStringLiteral("lightbulb"), 0xF335},                                // lightbulb
        {QStringLiteral("link"), 0xF337},                                     // link
        {QStringLiteral("list.bullet.clipboard"), 0xF14E},                    // clipboard-text
        {QStringLiteral("list.bullet.indent"), 0xF276},                 // format-indent-increase
        {QStringLiteral("list.bullet.rectangle"), 0xF572},              // view-list
        {QStringLiteral("location.magnifyingglass"), 0xF1A4},           // crosshairs-gps
        {QStringLiteral("location.slash"), 0xF351},                     // map-marker-off
        {QStringLiteral("lock"), 0xF33E},                               // lock
        {QStringLiteral("lock.doc.fill"), 0xF221},                      // file-lock
        {QStringLiteral("lock.fill"), 0xF33E},                          // lock
        {QStringLiteral("lock.open"), 0xF340},                          // lock-open-outline
        {QStringLiteral("lock.open.fill"), 0xF33F},                     // lock-open
        {QStringLiteral("lock.shield"), 0xF483},                        // security
        {QStringLiteral("lock.shield.fill"), 0xF483},                   // security
        {QStringLiteral("lock.trianglebadge.exclamationmark"), 0xF341}, // lock-outline
        {QStringLiteral("macbook"), 0xF324},                            // laptop-mac
        {QStringLiteral("macbook.and.iphone"), 0xF121},                 // cellphone-link
        {QStringLiteral("macwindow"), 0xF614},                          // application
        {QStringLiteral("magnifyingglass"), 0xF349},                    // magnify
        {QStringLiteral("magnifyingglass.circle.fill"), 0xF349},        // magnify
        {QStringLiteral("map"), 0xF34D},                                // map
        {QStringLiteral("map.fill"), 0xF34D},                           // map
        {QStringLiteral("mappin.and.ellipse"), 0xF352},                 // map-marker-radius
        {QStringLiteral("mappin.circle.fill"), 0xF34F},                 // map-marker-circle
        {QStringLiteral("mappin.slash"), 0xF351},                       // map-marker-off
        {QStringLiteral("memorychip"), 0xF35B},                         // memory
        {QStringLiteral("memorychip.fill"), 0xF35B},                    // memory
        {QStringLiteral("message"), 0xF361},                            // message
        {QStringLiteral("message.badge.filled.fill"), 0xF362},          // message-alert
        {QStringLiteral("message.fill"), 0xF361},                       // message
        {QStringLiteral("minus.circle"), 0xF377},                       // minus-circle-outline
        {QStringLiteral("minus.circle.fill"), 0xF376},                  // minus-circle
        {QStringLiteral("mug"), 0xF176},                                // coffee
        {QStringLiteral("mug.fill"), 0xF176},                           // coffee
        {QStringLiteral("note.text"), 0xF39E},                          // note-text
        {QStringLiteral("paperclip"), 0xF3E2},                          // paperclip
        {QStringLiteral("pause.fill"), 0xF3E4},                         // pause
        {QStringLiteral("pencil"), 0xF3EB},                             // pencil
        {QStringLiteral("person.2.fill"), 0xF00E},                      // account-multiple
        {QStringLiteral("person.crop.circle"), 0xF009},                 // account-circle
        {QStringLiteral("person.text.rectangle"), 0xF5D2},              // account-card-details
        {QStringLiteral("phone"), 0xF3F2},                              // phone
        {QStringLiteral("phone.badge.waveform.fill"), 0xF57D},          // voicemail
        {QStringLiteral("photo"), 0xF2E9},                              // image
        {QStringLiteral("photo.badge.arrow.down"), 0xF2EA},             // image-album
        {QStringLiteral("photo.badge.exclamationmark"), 0xF2ED},        // image-broken
        {QStringLiteral("photo.fill"), 0xF2E9},                         // image
        {QStringLiteral("photo.on.rectangle"), 0xF2F9},                 // image-multiple
        {QStringLiteral("photo.on.rectangle.angled"), 0xF2F9},          // image-multiple
        {QStringLiteral("photo.stack"), 0xF2F9},                        // image-multiple
        {QStringLiteral("play.circle.fill"), 0xF40C},                   // play-circle
        {QStringLiteral("play.fill"), 0xF40A},                          // play
        {QStringLiteral("plus"), 0xF415},                               // plus
        {QStringLiteral("questionmark.circle"), 0xF625},                // help-circle-outline
        {QStringLiteral("questionmark.circle.fill"), 0xF2D7},           // help-circle
        {QStringLiteral("questionmark.folder"), 0xF258},                // folder-remove
        {QStringLiteral("rectangle"), 0xF1A0},                          // crop-landscape
        {QStringLiteral("ruler"), 0xF46D},                              // ruler
        {QStringLiteral("safari"), 0xF039},                             // apple-safari
        {QStringLiteral("scissors"), 0xF190},                           // content-cut
        {QStringLiteral("scope"), 0xF4FE},                              // target
        {QStringLiteral("sdcard.fill"), 0xF479},                        // sd
        {QStringLiteral("shield"), 0xF498},                             // shield
        {QStringLiteral("shield.lefthalf.filled"), 0xF483},             // security
        {QStringLiteral("shield.lefthalf.filled.badge.checkmark"), 0xF565}, // verified
        {QStringLiteral("shield.lefthalf.filled.slash"), 0xF499},           // shield-outline
        {QStringLiteral("shield.slash"), 0xF499},                           // shield-outline
        {QStringLiteral("shippingbox"), 0xF3D7},                      // package-variant-closed
        {QStringLiteral("shippingbox.fill"), 0xF3D7},                 // package-variant-closed
        {QStringLiteral("sidebar.right"), 0xF56D},                    // view-column
        {QStringLiteral("slider.horizontal.3"), 0xF62E},              // tune
        {QStringLiteral("sparkle.magnifyingglass"), 0xF34B},          // magnify-plus
        {QStringLiteral("sparkles"), 0xF068},                         // auto-fix
        {QStringLiteral("sparkles.rectangle.stack"), 0xF068},         // auto-fix
        {QStringLiteral("sparkles.rectangle.stack.fill"), 0xF068},    // auto-fix
        {QStringLiteral("sparkles.square.filled.on.square"), 0xF068}, // auto-fix
        {QStringLiteral("square.and.arrow.down"), 0xF1DA},            // download
        {QStringLiteral("square.and.arrow.up"), 0xF207},              // export
        {QStringLiteral("square.grid.2x2"), 0xF570},                  // view-grid
        {QStringLiteral("square.grid.2x2.fill"), 0xF570},             // view-grid
        {QStringLiteral("square.grid.3x3.fill"), 0xF573},             // view-module
        {QStringLiteral("square.on.square"), 0xF248},                 // flip-to-front
        {QStringLiteral("square.on.square.dashed"), 0xF191},          // content-duplicate
        {QStringLiteral("square.stack.3d.up"), 0xF328},               // layers
        {QStringLiteral("square.stack.3d.up.fill"), 0xF328},          // layers
        {QStringLiteral("star.circle.fill"), 0xF4CF},                 // star-circle
        {QStringLiteral("stop.circle.fill"), 0xF666},                 // stop-circle
        {QStringLiteral("stop.fill"), 0xF4DB},                        // stop
        {QStringLiteral("tablecells"), 0xF4EB},                       // table
        {QStringLiteral("terminal"), 0xF18D},                         // console
        {QStringLiteral("terminal.fill"), 0xF18D},                    // console
        {QStringLiteral("text.alignleft"), 0xF262},                   // format-align-left
        {QStringLiteral("text.bubble"), 0xF188},                      // comment-text
        {QStringLiteral("trash"), 0xF1C0},                            // delete
        {QStringLiteral("trash.circle.fill"), 0xF5E8},                // delete-forever
        {QStringLiteral("trash.fill"), 0xF1C0},                       // delete
        {QStringLiteral("trash.square"), 0xF1C1},                     // delete-variant
        {QStringLiteral("tray.and.arrow.down"), 0xF2FB},              // inbox
        {QStringLiteral("tray.full"), 0xF2FB},                        // inbox
        {QStringLiteral("tv"), 0xF502},                               // television
        {QStringLiteral("video"), 0xF567},                            // video
        {QStringLiteral("wand.and.rays"), 0xF068},                    // auto-fix
        {QStringLiteral("wand.and.stars"), 0xF068},                   // auto-fix
        {QStringLiteral("waveform"), 0xF430},                         // pulse
        {QStringLiteral("waveform.circle.fill"), 0xF36C},             // microphone
        {QStringLiteral("waveform.path.ecg"), 0xF430},                // pulse
        {QStringLiteral("wifi"), 0xF5A9},                             // wifi
        {QStringLiteral("wrench.and.screwdriver"), 0xF5B7},           // wrench
        {QStringLiteral("wrench.and.screwdriver.fill"), 0xF5B7},      // wrench
        {QStringLiteral("xmark"), 0xF156},                            // close
        {QStringLiteral("xmark.circle"), 0xF15A},                     // close-circle-outline
        {QStringLiteral("xmark.circle.fill"), 0xF159},                // close-circle
        {QStringLiteral("xmark.octagon"), 0xF15D},                    // close-octagon-outline
        {QStringLiteral("xmark.octagon.fill"), 0xF15C},               // close-octagon
    };
    return map;
}

} // namespace

namespace SymbolMap {

char32_t codepoint(const QString &name)
{
    return table().value(name, kFallback);
}

QString glyph(const QString &name)
{
    const char32_t c = codepoint(name);
    return QString::fromUcs4(&c, 1);
}

bool contains(const QString &name)
{
    return table().contains(name);
}

char32_t fallback()
{
    return kFallback;
}

QStringList names()
{
    QStringList all = table().keys();
    all.sort();
    return all;
}

} // namespace SymbolMap
