#!/usr/bin/perl
# Prints the structure of every .dbf below a folder, one line per table:
# its name, record counts and fields (name type width.decimals), with the
# independent Perl XBase reader. Used by tools/demo.sh to show what changed.
use strict;
use warnings;
use File::Find;
use XBase;

my $root = shift or die "usage: table_structures.pl FOLDER\n";
my @files;
find(sub { push @files, $File::Find::name if /\.dbf$/i }, $root);
for my $file (sort @files) {
  my $table = XBase->new(name => $file, ignorememo => 1)
    or do { print "$file: cannot read: " . XBase->errstr . "\n"; next };
  my @names = $table->field_names;
  my @types = $table->field_types;
  my @lengths = $table->field_lengths;
  my @decimals = $table->field_decimals;
  (my $short = $file) =~ s/^\Q$root\E\/?//;
  my @fields = map { "$names[$_] $types[$_] $lengths[$_]" . ($decimals[$_] ? ".$decimals[$_]" : "") } 0 .. $#names;
  my $deleted = 0;
  for my $i (0 .. $table->last_record) {
    my ($is_deleted) = $table->get_record($i);
    $deleted++ if $is_deleted;
  }
  printf "%s (%d records, %d marked deleted): %s\n", $short, $table->last_record + 1, $deleted,
    join(", ", @fields);
  $table->close;
}
