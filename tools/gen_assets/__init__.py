# The game's pictures and sounds, drawn and synthesised from code.
