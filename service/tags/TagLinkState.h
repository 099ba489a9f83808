#ifndef TAGLINKSTATE_H
#define TAGLINKSTATE_H

// What the panel knows of a tag's value, beside the value itself: a value
// text never says it (a text tag may well hold "#####").
enum class TagLinkState {
    NotRead,   // a device tag whose connection has neither answered nor failed yet
    Live,      // the value is the device's (or the tag is internal, or not polled)
    Offline    // the tag's link was lost or has failed: the value shown is not live
};

#endif
