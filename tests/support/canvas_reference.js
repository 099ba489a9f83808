// Draws a canvas program with @napi-rs/canvas and writes the PNG: the
// reference of the script canvas's pixel comparison.
// usage: node canvas_reference.js <peer folder> <width> <height> <out.png> <program>
// The program is a function body drawing on `ctx`.
'use strict';
const fs = require('fs');
const path = require('path');
const [peer, width, height, out, program] = process.argv.slice(2);
const { createCanvas } = require(path.join(peer, 'node_modules', '@napi-rs', 'canvas'));
const canvas = createCanvas(Number(width), Number(height));
const ctx = canvas.getContext('2d');
new Function('ctx', program)(ctx);
fs.writeFileSync(out, canvas.toBuffer('image/png'));
