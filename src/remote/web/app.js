// The web remote page script.
