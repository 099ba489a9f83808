# The power-drop and USB-reader threads.
