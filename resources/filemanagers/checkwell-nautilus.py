"""Checkwell's entries in the Nautilus file manager (through nautilus-python):
"Verify with Checkwell" on an SFV file, "Search with Checkwell" on a folder."""

from gi.repository import GLib, GObject, Nautilus


class CheckwellMenuProvider(GObject.GObject, Nautilus.MenuProvider):
    def get_file_items(self, *args):
        # Nautilus 43 and later pass the files alone, earlier ones the window first.
        files = args[-1]
        if len(files) != 1 or files[0].get_uri_scheme() != "file":
            return []
        item = files[0]
        location = item.get_location()
        path = location.get_path() if location is not None else None
        if not path:
            return []
        if item.is_directory():
            name, label = "Checkwell::search", "Search with Checkwell"
        elif path.lower().endswith(".sfv"):
            name, label = "Checkwell::verify", "Verify with Checkwell"
        else:
            return []
        entry = Nautilus.MenuItem(name=name, label=label, icon="checkwell")
        entry.connect("activate", self._start, path)
        return [entry]

    def get_background_items(self, *args):
        return []

    @staticmethod
    def _start(_entry, path):
        GLib.spawn_async(["checkwell", path], flags=GLib.SpawnFlags.SEARCH_PATH)
