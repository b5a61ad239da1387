#pragma once
// Development aid that takes the user's guide's pictures: when ZELVO_MANUAL names the guide's folder
// (docs/manual), the program, once signed in with its count on screen, walks through the tasks the
// guide shows (scanning, sizes and colours, searching, working without the server, closing,
// zeroing, importing, the other windows), saves a picture of each window or part that matters to
// imagens/ in that folder, writes the page of keys from the key table, and ends. Every question it
// meets is answered "Não" and every window it opens is closed without doing anything, so the count
// on the server only gains the quantities it types.
//
// Run it through scripts/manual.sh, against a fresh stand-in with its demo data.
void AgendaRoteiroManual();
