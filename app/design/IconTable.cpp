// The symbol table: each symbol name the studio shows and the Material Icons glyph that stands
// for it. The font's regular style has filled glyphs only, so a name and its ".fill" variant
// often share one glyph; where the font has nothing close, the nearest glyph is used and the
// comment says so.
#include <QHash>
#include <QString>

#include "Icons.h"

namespace kelmora {

const QHash<QString, char16_t>& iconTable() {
    static const QHash<QString, char16_t> table = {
        {u"4k.tv"_qs, 0xe072},          // 4k
        {u"app.badge"_qs, 0xe5c3},      // apps: nearest: an app-grid glyph stands for the app icon
        {u"app.gift"_qs, 0xe8b1},       // redeem
        {u"app.gift.fill"_qs, 0xe8f6},  // card_giftcard
        {u"arrow.clockwise"_qs, 0xe5d5},           // refresh
        {u"arrow.down.circle"_qs, 0xf181},         // arrow_circle_down
        {u"arrow.down.circle.dotted"_qs, 0xf001},  // downloading
        {u"arrow.down.circle.fill"_qs, 0xf000},    // download_for_offline
        {u"arrow.down.doc"_qs, 0xea8e},            // content_paste_go: nearest: pasting settings in
        {u"arrow.left.and.right.circle.fill"_qs, 0xe933},          // swap_horizontal_circle
        {u"arrow.right"_qs, 0xe5c8},                               // arrow_forward
        {u"arrow.triangle.2.circlepath.circle.fill"_qs, 0xe2e7},   // change_circle
        {u"arrow.up.backward.and.arrow.down.forward"_qs, 0xf1ce},  // open_in_full
        {u"arrow.up.forward.app"_qs, 0xe89e},                      // open_in_new
        {u"arrow.up.forward.square"_qs, 0xe895},                   // launch
        {u"arrow.up.left.and.arrow.down.right"_qs, 0xf1ce},        // open_in_full
        {u"arrow.uturn.backward"_qs, 0xe166},                      // undo
        {u"aspectratio"_qs, 0xe85b},                               // aspect_ratio
        {u"backward.end.fill"_qs, 0xe045},                         // skip_previous
        // bolt: the icon font has no outline bolt; callers tell on and off apart by colour
        {u"bolt"_qs, 0xea0b},
        {u"bolt.badge.clock"_qs, 0xea5d},        // more_time: nearest: no bolt with a clock badge
        {u"bolt.car"_qs, 0xeb1c},                // electric_car
        {u"bolt.fill"_qs, 0xea0b},               // bolt
        {u"bolt.slash"_qs, 0xe3e6},              // flash_off
        {u"bolt.slash.fill"_qs, 0xe3e6},         // flash_off
        {u"camera"_qs, 0xe412},                  // photo_camera
        {u"camera.aperture"_qs, 0xe3af},         // camera
        {u"captions.bubble"_qs, 0xe01c},         // closed_caption
        {u"cart"_qs, 0xe8cc},                    // shopping_cart
        {u"character.cursor.ibeam"_qs, 0xe745},  // edit_note: nearest: no text cursor over a letter
        {u"checkmark"_qs, 0xe5ca},               // check
        {u"checkmark.circle"_qs, 0xe92d},        // check_circle_outline
        {u"checkmark.circle.fill"_qs, 0xe86c},   // check_circle
        {u"checkmark.seal.fill"_qs, 0xef76},     // verified
        {u"checkmark.shield.fill"_qs, 0xe8e8},   // verified_user
        {u"chevron.down"_qs, 0xe5cf},            // expand_more
        {u"chevron.left"_qs, 0xe5cb},            // chevron_left
        {u"chevron.right"_qs, 0xe5cc},           // chevron_right
        {u"chevron.up"_qs, 0xe5ce},              // expand_less
        {u"chevron.up.chevron.down"_qs, 0xe5d7},  // unfold_more
        {u"circle"_qs, 0xe836},                   // radio_button_unchecked
        {u"circle.fill"_qs, 0xef4a},              // circle
        {u"circle.lefthalf.filled"_qs, 0xeb37},   // contrast
        {u"clock"_qs, 0xe8b5},                    // schedule
        {u"cloud.fill"_qs, 0xe2bd},               // cloud
        {u"cpu"_qs, 0xe322},                      // memory
        // keyboard_command_key: the Ctrl key stands in for it on this system, the glyph stays
        {u"command"_qs, 0xeae7},
        {u"cpu"_qs, 0xe322},               // memory
        {u"crop"_qs, 0xe3be},              // crop
        {u"crown"_qs, 0xe7af},             // workspace_premium: nearest: no crown; a prize badge
        {u"cube"_qs, 0xe9fe},              // view_in_ar
        {u"cube.fill"_qs, 0xe9fe},         // view_in_ar
        {u"cube.transparent"_qs, 0xe84d},  // 3d_rotation: nearest: no wire-frame cube
        {u"cursorarrow"_qs, 0xe569},       // near_me: nearest: a pointer arrow
        {u"dice"_qs, 0xeb40},              // casino
        {u"die.face.5"_qs, 0xeb40},        // casino
        {u"doc.on.clipboard"_qs, 0xe14f},  // content_paste
        {u"doc.on.doc"_qs, 0xe14d},        // content_copy
        {u"doc.text"_qs, 0xe873},          // description
        {u"ellipsis"_qs, 0xe5d3},          // more_horiz
        {u"ellipsis.circle"_qs, 0xef64},   // pending
        {u"ellipsis.circle.fill"_qs, 0xef64},  // pending
        {u"eraser"_qs, 0xf0ff},       // cleaning_services: nearest: the icon font has no eraser
        {u"eraser.fill"_qs, 0xf0ff},  // cleaning_services: nearest: the icon font has no eraser
        {u"exclamationmark.shield"_qs, 0xf014},         // gpp_maybe
        {u"exclamationmark.shield.fill"_qs, 0xf014},    // gpp_maybe
        {u"exclamationmark.triangle.fill"_qs, 0xe002},  // warning
        {u"face.smiling"_qs, 0xe7f2},                   // mood
        {u"film"_qs, 0xe02c},                           // movie
        {u"film.fill"_qs, 0xe02c},                      // movie
        {u"film.stack"_qs, 0xe04a},                     // video_library
        {u"folder"_qs, 0xe2c7},                         // folder
        {u"folder.badge.gearshape"_qs,
         0xe617},                            // folder_special: nearest: no folder with a gear badge
        {u"folder.fill"_qs, 0xe2c7},         // folder
        {u"gearshape"_qs, 0xe8b8},           // settings
        {u"gift"_qs, 0xe8f6},                // card_giftcard
        {u"globe"_qs, 0xe80b},               // public
        {u"graduationcap"_qs, 0xe80c},       // school
        {u"graduationcap.fill"_qs, 0xe80c},  // school
        {u"hare"_qs, 0xe799},                // cruelty_free: a rabbit: the fast choice
        {u"hourglass"_qs, 0xea5b},           // hourglass_top
        {u"house"_qs, 0xe88a},               // home
        {u"house.fill"_qs, 0xe88a},          // home
        {u"icloud.and.arrow.down"_qs, 0xe2c0},    // cloud_download
        {u"info.circle"_qs, 0xe88f},              // info_outline
        {u"internaldrive"_qs, 0xe1db},            // storage
        {u"key.fill"_qs, 0xe73c},                 // key
        {u"keyboard"_qs, 0xe312},                 // keyboard
        {u"lasso"_qs, 0xef52},                    // highlight_alt: nearest: a dashed selection
        {u"lasso.and.sparkles"_qs, 0xe663},       // auto_fix_high: nearest: a magic selection
        {u"leaf"_qs, 0xea35},                     // eco
        {u"lock.fill"_qs, 0xe897},                // lock
        {u"lock.open"_qs, 0xe898},                // lock_open
        {u"touchid"_qs, 0xe90d},                  // fingerprint
        {u"lock.open.fill"_qs, 0xe898},           // lock_open
        {u"magnifyingglass"_qs, 0xe8b6},          // search
        {u"minus.magnifyingglass"_qs, 0xe900},    // zoom_out
        {u"mountain.2.fill"_qs, 0xe3f7},          // landscape
        {u"music.note"_qs, 0xe405},               // music_note
        {u"paintbrush"_qs, 0xe3ae},               // brush
        {u"paintbrush.pointed"_qs, 0xe3ae},       // brush
        {u"paintbrush.pointed.fill"_qs, 0xe3ae},  // brush
        {u"paintcan.fill"_qs, 0xe23a},            // format_color_fill
        {u"paintpalette"_qs, 0xe40a},             // palette
        {u"paperclip"_qs, 0xe226},                // attach_file
        {u"pause.fill"_qs, 0xe034},               // pause
        {u"pencil"_qs, 0xe3c9},                   // edit
        {u"pencil.and.outline"_qs, 0xe746},       // draw
        {u"pencil.tip"_qs, 0xe150},               // create
        {u"person.2.fill"_qs, 0xe7ef},            // group
        // portrait: nearest: a framed portrait without the badge
        {u"person.crop.rectangle.badge.plus"_qs, 0xe416},
        // person_off: nearest: a person struck out, for cutting the subject free
        {u"person.crop.rectangle.badge.xmark"_qs, 0xe510},
        {u"person.fill"_qs, 0xe7fd},                       // person
        {u"photo"_qs, 0xe3f4},                             // image
        {u"photo.badge.plus"_qs, 0xe43e},                  // add_photo_alternate
        {u"photo.badge.plus.fill"_qs, 0xe43e},             // add_photo_alternate
        {u"photo.on.rectangle"_qs, 0xe3b6},                // collections
        {u"photo.on.rectangle.angled"_qs, 0xe413},         // photo_library
        {u"photo.stack"_qs, 0xe413},                       // photo_library
        {u"play.circle.fill"_qs, 0xe1c4},                  // play_circle
        {u"play.fill"_qs, 0xe037},                         // play_arrow
        {u"plus"_qs, 0xe145},                              // add
        {u"plus.circle"_qs, 0xe148},                       // add_circle_outline
        {u"plus.circle.fill"_qs, 0xe147},                  // add_circle
        {u"plus.rectangle.on.rectangle"_qs, 0xe02e},       // library_add
        {u"plus.square"_qs, 0xe146},                       // add_box
        {u"plus.square.on.square"_qs, 0xe02e},             // library_add
        {u"questionmark.circle"_qs, 0xe8fd},               // help_outline
        {u"rectangle"_qs, 0xe3c3},                         // crop_landscape
        {u"rectangle.portrait"_qs, 0xe3c5},                // crop_portrait
        {u"rectangle.righthalf.inset.filled"_qs, 0xe3b9},  // compare
        {u"scissors"_qs, 0xe14e},                          // content_cut
        {u"scope"_qs, 0xe1b3},                             // gps_fixed
        {u"scribble"_qs, 0xe155},                          // gesture
        {u"scribble.variable"_qs, 0xe155},                 // gesture
        {u"seal"_qs, 0xef76},  // verified: nearest: the seal outline carries a check mark here
        {u"shippingbox"_qs, 0xe1a1},          // inventory_2
        {u"shippingbox.fill"_qs, 0xe1a1},     // inventory_2
        {u"sidebar.right"_qs, 0xf114},        // view_sidebar
        {u"slider.horizontal.3"_qs, 0xe429},  // tune
        // auto_awesome: also the three twinkling stars the empty canvas and the AI cut-out show
        {u"sparkles"_qs, 0xe65f},
        {u"sparkles.rectangle.stack"_qs, 0xe661},  // auto_awesome_motion
        {u"sparkles.tv"_qs, 0xf06a},            // smart_display: nearest: a screen with a play mark
        {u"speaker.wave.2"_qs, 0xe050},         // volume_up
        {u"speaker.wave.2.fill"_qs, 0xe050},    // volume_up
        {u"square"_qs, 0xe3c6},                 // crop_square
        {u"square.and.arrow.down"_qs, 0xe171},  // save_alt
        {u"square.and.arrow.down.on.square"_qs, 0xe2c4},  // file_download
        {u"square.and.arrow.up"_qs, 0xe6b8},              // ios_share
        {u"square.grid.2x2"_qs, 0xe9b0},                  // grid_view
        {u"square.grid.2x2.fill"_qs, 0xe9b0},             // grid_view
        {u"square.stack.3d.down.right"_qs, 0xea14},       // dynamic_feed: nearest: a stack of cards
        {u"square.stack.3d.up"_qs, 0xe53b},               // layers
        {u"star"_qs, 0xe83a},                             // star_border
        {u"star.fill"_qs, 0xe838},                        // star
        {u"star.square"_qs, 0xe8d0},                      // stars: nearest: a star in a badge
        {u"star.square.on.square"_qs,
         0xe431},                            // collections_bookmark: nearest: a stack with a mark
        {u"stop.circle.fill"_qs, 0xef71},    // stop_circle
        {u"suitcase"_qs, 0xe8f9},            // work
        {u"text.cursor"_qs, 0xe262},         // text_fields: nearest: no text cursor glyph
        {u"textformat"_qs, 0xe165},          // text_format
        {u"theatermasks"_qs, 0xea66},        // theater_comedy
        {u"theatermasks.fill"_qs, 0xea66},   // theater_comedy
        {u"timeline.selection"_qs, 0xeb85},  // view_timeline
        {u"trash"_qs, 0xe872},               // delete
        {u"video"_qs, 0xe04b},               // videocam
        {u"video.badge.plus"_qs, 0xe070},    // video_call
        {u"viewfinder"_qs, 0xe3c2},          // crop_free
        {u"wand.and.stars"_qs, 0xe663},      // auto_fix_high
        {u"wand.and.stars.inverse"_qs, 0xe664},  // auto_fix_normal
        {u"waveform"_qs, 0xe1b8},                // graphic_eq
        {u"waveform.and.mic"_qs, 0xe91f},        // record_voice_over
        // equalizer: nearest: level bars for auto-levelling
        {u"waveform.badge.magnifyingglass"_qs, 0xe01d},
        {u"waveform.badge.mic"_qs, 0xe8c8},  // settings_voice
        {u"waveform.badge.plus"_qs,
         0xe030},                           // library_music: nearest: no waveform with a plus badge
        {u"xmark"_qs, 0xe5cd},              // close
        {u"xmark.circle.fill"_qs, 0xe5c9},  // cancel
        {u"xmark.octagon.fill"_qs, 0xe99a},  // dangerous
    };
    return table;
}

}  // namespace kelmora
